#include "suite/qsf55/mail.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>

#include "platform/core/text.h"
#include "platform/os/env.h"
#include "platform/os/replacement.h"
#include "platform/ui/driver.h"
#include "suite/dictionary/table.h"

namespace qx::qsf55 {

namespace {

constexpr const char* kCaption = "Correo";

std::string setting(const std::string& key) {
  dict::Table ins(dict::tableDef("INS"));
  ins.rec().setText("CLAVE", key);
  return ins.fetch("INSLLAVE") ? trimmed(ins.rec().text("VALOR")) : std::string();
}

std::vector<std::string> recipients(const std::string& company, const std::string& procedure) {
  std::string list = setting("CORREO:" + trimmed(company) + ":" + trimmed(procedure));
  if (list.empty()) list = setting("CORREO:" + trimmed(company));
  std::vector<std::string> out;
  std::string one;
  for (char c : list + ",") {
    if (c == ',' || c == ';') {
      if (!blank(one)) out.push_back(trimmed(one));
      one.clear();
    } else {
      one += c;
    }
  }
  return out;
}

bool readFile(const std::string& path, std::string& out) { return os::readFile(path, out).ok(); }

bool exists(const std::string& path) {
  os::FileInfo info;
  return os::Env::current().info(path, info).ok() && info.exists && !info.directory;
}

std::string base64Lines(const std::string& data) {
  std::string b64(sodium_base64_encoded_len(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(data.data()),
                    data.size(), sodium_base64_VARIANT_ORIGINAL);
  b64.resize(std::strlen(b64.c_str()));
  std::string out;
  for (std::size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + "\r\n";
  return out;
}

std::string randomToken() {
  unsigned char bytes[12];
  randombytes_buf(bytes, sizeof bytes);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::string rfcDate() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &tm);
  return buf;
}

// A header text outside ASCII as an encoded word.
std::string headerText(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) {
      std::string b = base64Lines(s);
      b.erase(std::remove(b.begin(), b.end(), '\r'), b.end());
      b.erase(std::remove(b.begin(), b.end(), '\n'), b.end());
      return "=?UTF-8?B?" + b + "?=";
    }
  return s;
}

struct Upload {
  const std::string* data;
  std::size_t at = 0;
};

std::size_t readUpload(char* buf, std::size_t size, std::size_t n, void* user) {
  auto* u = static_cast<Upload*>(user);
  std::size_t len = std::min(size * n, u->data->size() - u->at);
  std::memcpy(buf, u->data->data() + u->at, len);
  u->at += len;
  return len;
}

// Sends through the server; empty text, or the failure with the server's answer.
std::string send(const std::string& server, const std::string& from, const std::vector<std::string>& to,
                 const std::string& message) {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) return "no se pudo iniciar libcurl";
  CURL* curl = curl_easy_init();
  if (!curl) return "no se pudo iniciar libcurl";
  char error[CURL_ERROR_SIZE] = "";
  curl_slist* rcpt = nullptr;
  for (const auto& r : to) rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
  std::string user = setting("CORREO_USUARIO"), password = setting("CORREO_CLAVE");
  Upload up{&message};
  curl_easy_setopt(curl, CURLOPT_URL, server.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + from + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &up);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  // Credentials go only to a server that speaks TLS, or that upgrades to it.
  if (!user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  } else {
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  }
  CURLcode rc = curl_easy_perform(curl);
  long answer = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  if (rc == CURLE_OK) return {};
  std::string why = error[0] ? error : curl_easy_strerror(rc);
  if (answer != 0) why += " (respuesta del servidor: " + std::to_string(answer) + ")";
  return why;
}

// Writes the message into the outbox; its path, or empty with why set.
std::string toOutbox(const std::string& message, std::string& why) {
  std::string folder = setting("CORREO_BANDEJA");
  if (folder.empty()) folder = ".\\salidas\\correo";
  std::string host;
  if (Status e = os::resolvePath(folder, os::Access::Write, host); !e.ok()) {
    why = e.text;
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  std::string file = (std::filesystem::path(host) /
                      ("reporte-" + std::to_string(stamp) + "-" + randomToken().substr(0, 6) + ".eml")).string();
  os::Replacement r;
  Status e = r.begin(file, false);
  if (e.ok()) e = r.append(message);
  if (e.ok()) e = r.commit();
  if (!e.ok()) {
    why = e.text;
    return {};
  }
  return std::filesystem::weakly_canonical(std::filesystem::absolute(file), ec).string();
}

}  // namespace

std::string mailMessage(const std::string& from, const std::vector<std::string>& to,
                        const std::string& subject, const std::string& text,
                        const std::vector<Attachment>& attachments) {
  std::string boundary = "=_qxvrn_" + randomToken();
  std::string domain = from.find('@') != std::string::npos ? from.substr(from.find('@') + 1) : "localhost";
  std::ostringstream m;
  std::string toLine;
  for (const auto& r : to) toLine += (toLine.empty() ? "" : ", ") + r;
  m << "From: " << from << "\r\n"
    << "To: " << toLine << "\r\n"
    << "Subject: " << headerText(subject) << "\r\n"
    << "Date: " << rfcDate() << "\r\n"
    << "Message-ID: <" << randomToken() << "@" << domain << ">\r\n"
    << "MIME-Version: 1.0\r\n"
    << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\r\n\r\n"
    << "--" << boundary << "\r\n"
    << "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    << base64Lines(text);
  for (const auto& a : attachments) {
    std::string data;
    if (!readFile(a.path, data)) continue;
    std::string name = std::filesystem::path(replaceAll(a.path, "\\", "/")).filename().string();
    m << "--" << boundary << "\r\n"
      << "Content-Type: " << a.type << "; name=\"" << name << "\"\r\n"
      << "Content-Transfer-Encoding: base64\r\n"
      << "Content-Disposition: attachment; filename=\"" << name << "\"\r\n\r\n"
      << base64Lines(data);
  }
  m << "--" << boundary << "--\r\n";
  return m.str();
}

std::string O_ENVIARMAIL(const std::string& listFile, const std::string& procedure,
                         const std::string& company, const std::string&, const std::string&) {
  std::string list;
  std::vector<Attachment> files;
  if (readFile(listFile, list)) {
    std::istringstream in(list);
    std::string line;
    std::getline(in, line);  // the layout string
    while (std::getline(in, line)) {
      std::string page = trimmed(rtrimmed(line.substr(0, line.find('\r'))));
      if (!page.empty()) files.push_back({page, "image/png"});
    }
  }
  std::size_t pages = files.size();
  std::string pdf = listFile;
  if (pdf.size() >= 4 && lower(pdf.substr(pdf.size() - 4)) == ".wsy") pdf.resize(pdf.size() - 4);
  pdf += ".pdf";
  if (exists(pdf)) files.push_back({pdf, "application/pdf"});

  std::vector<std::string> to = recipients(company, procedure);
  if (to.empty()) {
    std::string why = "No hay destinatarios de correo para el reporte " + trimmed(procedure) +
                      " de la compañía " + trimmed(company) + " (parámetros de instalación CORREO:)";
    ui::message(why, kCaption, ui::Icon::Exclamation);
    return why;
  }
  std::string from = setting("CORREO_REMITENTE");
  if (from.empty()) from = "qxvrn@localhost";
  std::string message = mailMessage(from, to, "Reporte " + trimmed(procedure),
                                    "Se adjunta el reporte " + trimmed(procedure) + ": " +
                                        std::to_string(pages) + " página(s).\r\n",
                                    files);
  std::string server = setting("CORREO_SERVIDOR");
  if (server.empty()) {
    std::string why;
    std::string path = toOutbox(message, why);
    if (path.empty()) {
      ui::message("No se pudo guardar el correo: " + why, kCaption, ui::Icon::Exclamation);
      return why;
    }
    ui::message("No hay servidor de correo configurado; el mensaje quedó en " + path, kCaption,
                ui::Icon::Information);
    return {};
  }
  std::string why = send(server, from, to, message);
  if (!why.empty()) {
    ui::message("No se pudo enviar el correo: " + why, kCaption, ui::Icon::Exclamation);
    return why;
  }
  return {};
}

}  // namespace qx::qsf55
