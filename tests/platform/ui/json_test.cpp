/*
 * Checks the JSON face of the window model in both directions: toJson() turns a Window or
 * MessageBox into a description, and applyEvent() and answerOf() turn a reply back into an Event
 * or a Button. The fixture binds controls to its own variables, so a test can see a reply reach
 * the program's data as well as the returned event. A reply that the window or box does not allow
 * as it stands throws std::invalid_argument.
 */
#include "platform/ui/json.h"

#include <gtest/gtest.h>

namespace qx::ui {
namespace {

using nlohmann::json;

struct JsonWindow : ::testing::Test {
  std::string tipo = "01";
  bool borrar = true;
  // Declared after the variables it is bound to, so it is destroyed before them.
  Window w{"Enlaces Especiales"};
  JsonWindow() {
    w.entry("?GLO:TIPO_NOM", "s2", bindText(tipo)).tip("Tipo de Nómina").require();
    w.check("?LOC:BRRFIL", "Borrar Anterior", bindBool(borrar));
    w.list("?List", {{"Valor", "n-12", "Totales"}}).setRows({{"1234567"}, {"-5"}});
    w.button("?OK", "&Aceptar").setDefault();
    w.button("?Button6", "Oculto").hide();
    w.alert(keys::AltF11);
    w.display();
  }
};

TEST_F(JsonWindow, DescribesTheWindow) {
  json j = toJson(w);
  EXPECT_EQ(j["title"], "Enlaces Especiales");
  EXPECT_EQ(j["keys"], json::array({"Alt+F11"}));
  const json& c = j["controls"];
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0]["name"], "?GLO:TIPO_NOM");
  EXPECT_EQ(c[0]["kind"], "entry");
  EXPECT_EQ(c[0]["value"], "01");
  EXPECT_EQ(c[0]["tip"], "Tipo de Nómina");
  EXPECT_EQ(c[0]["required"], true);
  EXPECT_EQ(c[1]["checked"], true);
  // Rows go out as shown text, not as stored: under n-12 the nine characters of 1,234,567 get
  // three blanks in front, and -5 gets ten.
  EXPECT_EQ(c[2]["rows"], json::parse(R"([["   1,234,567"], ["          -5"]])"));
  EXPECT_EQ(c[2]["columns"][0]["group"], "Totales");
  EXPECT_EQ(c[3]["access"], "a");
  EXPECT_EQ(c[3]["default"], true);
  EXPECT_EQ(c[4]["hidden"], true);
}

TEST_F(JsonWindow, EventAppliesItsInputFirst) {
  // Control names match without regard to case, and the values are already in tipo and borrar when
  // applyEvent() returns, so the code handling the event works on the new input.
  Event ev = applyEvent(w, json::parse(R"({"event": "accepted", "control": "?ok",
                                          "values": {"?GLO:TIPO_NOM": "02", "?LOC:BRRFIL": false}})"));
  EXPECT_TRUE(ev.accepted("?OK"));
  EXPECT_EQ(tipo, "02");
  EXPECT_FALSE(borrar);

  ev = applyEvent(w, json::parse(R"({"event": "newselection", "control": "?List", "row": 1})"));
  EXPECT_TRUE(ev.is(EventKind::NewSelection, "?List"));
  // Rows count from 0: 1 is the second and last row here, and 2 is refused in the next test.
  EXPECT_EQ(w.at("?List").selection(), 1);

  ev = applyEvent(w, json::parse(R"({"event": "key", "key": "Alt+F11"})"));
  EXPECT_EQ(ev.key, keys::AltF11);
}

TEST_F(JsonWindow, BadEventsAreRefused) {
  // In order: a hidden button, a control the window lacks, a row past the last, an unknown event
  // kind, a key the window does not alert, and JSON that is not an object.
  for (const char* bad : {R"({"event": "accepted", "control": "?Button6"})",
                          R"({"event": "accepted", "control": "?Nada"})",
                          R"({"event": "newselection", "control": "?List", "row": 2})",
                          R"({"event": "volar"})", R"({"event": "key", "key": "F1"})", R"([1])"})
    EXPECT_THROW(applyEvent(w, json::parse(bad)), std::invalid_argument) << bad;
}

// The pop-up menu follows its buttons: a hidden one leaves it, a disabled one stays greyed.
TEST(JsonPopup, ListsTheItemsWhoseButtonsAreShown) {
  Window w("Centros de Costo");
  w.list("?Browse:1", {{"C.Costo", "s4", ""}})
      .popup({{"&Insertar", "?Insert"}, {"&Cambiar", "?Change"}, {"&Borrar", "?Delete"},
              {"&Seleccionar", "?Select"}, {"Nada", "?Missing"}});
  w.button("?Insert", "&Insertar");
  w.button("?Change", "&Cambiar").disable();
  w.button("?Delete", "&Borrar");
  w.button("?Select", "&Seleccionar").hide();
  // ?Missing names no control, so its item drops out like the hidden one and three of the five
  // remain.
  json menu = toJson(w)["controls"][0]["menu"];
  EXPECT_EQ(menu, json::parse(R"([
    {"text": "&Insertar", "control": "?Insert", "access": "i", "disabled": false},
    {"text": "&Cambiar", "control": "?Change", "access": "c", "disabled": true},
    {"text": "&Borrar", "control": "?Delete", "access": "b", "disabled": false}])"));
  // Choosing an item is pressing its button, so a disabled one is refused like the button.
  EXPECT_TRUE(applyEvent(w, json::parse(R"({"event": "accepted", "control": "?Delete"})")).accepted("?Delete"));
  EXPECT_THROW(applyEvent(w, json::parse(R"({"event": "accepted", "control": "?Change"})")), std::invalid_argument);

  // An empty list takes the menu away, and the key is then absent rather than an empty array.
  w.at("?Browse:1").popup({});
  EXPECT_FALSE(toJson(w)["controls"][0].contains("menu"));
  EXPECT_FALSE(toJson(w)["controls"][1].contains("menu"));
}

TEST(JsonMessage, DescribesAndAnswers) {
  MessageBox m{"Define Seguridad|linea 2", "QXVRN", Icon::Question,
               Button::Yes | Button::Cancel, Button::Cancel};
  json j = toJson(m);
  // The bar in the text splits it into lines.
  EXPECT_EQ(j["lines"], json::array({"Define Seguridad", "linea 2"}));
  EXPECT_EQ(j["buttons"], json::array({"Yes", "Cancel"}));
  EXPECT_EQ(j["default"], "Cancel");
  EXPECT_EQ(j["icon"], "question");
  EXPECT_EQ(answerOf(m, json::parse(R"({"button": "Yes"})")), Button::Yes);
  EXPECT_THROW(answerOf(m, json::parse(R"({"button": "OK"})")), std::invalid_argument);
}

}  // namespace
}  // namespace qx::ui
