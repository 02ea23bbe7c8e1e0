// What a clerk sees when an update form refuses or asks: a duplicate key comes back as a message
// box over the form (which stays open), and a delete asks "¿Desea borrar este registro?" first,
// with "No" as the default.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, win, dialog, sql, idle, shot } from './support.mjs';

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

const BROWSE = 'Conceptos de Distribucion Contable';

async function openBrowse(page) {
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Administracion', BROWSE);
  const browse = win(page, BROWSE);
  await browse.locator('.list tbody tr').first().waitFor();
  return browse;
}

// The window opened on top of the browse (the delete form has a blank title), by its number.
async function topWindow(page, below) {
  const top = page.locator('.win').last();
  await page.waitForFunction((b) => [...document.querySelectorAll('.win')].pop().dataset.window !== b, below);
  return page.locator(`.win[data-window="${await top.getAttribute('data-window')}"]`);
}

test('a duplicate key is shown in a message box and the form stays open', async () => {
  const [concept, group] = sql(dir, 'select CONCEPTO||"|"||GRUPO from DEN order by ID limit 1').split('|');
  const page = await newPage(browser);
  const browse = await openBrowse(page);
  await browse.locator('button', { hasText: 'Insertar' }).click();
  const form = win(page, 'Adding a DEN Record');
  await form.waitFor();
  for (const [name, value] of [['?DEN:CONCEPTO', concept], ['?DEN:GRUPO', group]]) {
    const i = form.locator(`input[data-control="${name}"]`);
    await i.fill(value);
    await i.press('Tab');
  }
  await form.locator('button', { hasText: 'Aceptar' }).click();
  const box = dialog(page);
  await box.waitFor();
  assert.match(await box.locator('.dialog-text').textContent(), /^NO SE PUDO AGREGAR EL REGISTRO EN DEN/);
  await shot(page, 'qxvrn-duplicate-key.png');
  await box.locator('button', { hasText: 'Aceptar' }).click();
  await box.waitFor({ state: 'detached' });
  assert.equal(await form.count(), 1, 'the form is still open');
  await form.locator('button', { hasText: 'Cancelar' }).click();
  await form.waitFor({ state: 'detached' });
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});

test('deleting asks first; No (the default) keeps the record', async () => {
  const count = () => Number(sql(dir, 'select count(*) from DEN'));
  const n = count();
  const page = await newPage(browser);
  const browse = await openBrowse(page);
  const browseId = await browse.getAttribute('data-window');
  const row = browse.locator('.list tbody tr').first();
  await row.click();
  const [concept, , group] = await row.locator('td').allTextContents();
  const stored = () => sql(dir, `select count(*) from DEN where trim(CONCEPTO)='${concept.trim()}' and trim(GRUPO)='${group.trim()}'`);
  assert.equal(stored(), '1');

  const askDelete = async () => {
    await browse.locator('button', { hasText: 'Borrar' }).click();
    const form = await topWindow(page, browseId);
    await form.locator('button', { hasText: 'Aceptar' }).waitFor();
    await form.locator('button', { hasText: 'Aceptar' }).click();
    const box = dialog(page);
    await box.waitFor();
    assert.equal(await box.locator('.dialog-text').textContent(), '¿Desea borrar este registro?');
    assert.deepEqual(await box.locator('.buttons button').allTextContents(), ['Sí', 'No']);
    assert.equal(await box.locator('button.default').textContent(), 'No');
    return { form, box };
  };

  let { form, box } = await askDelete();
  await shot(page, 'qxvrn-delete-question.png');
  await box.locator('button', { hasText: 'No' }).click();
  await box.waitFor({ state: 'detached' });
  assert.equal(count(), n, 'No deletes nothing');
  await form.locator('button', { hasText: 'Cancelar' }).click();
  await form.waitFor({ state: 'detached' });

  ({ form, box } = await askDelete());
  await box.locator('button', { hasText: 'Sí' }).click();
  await form.waitFor({ state: 'detached' });
  assert.equal(count(), n - 1);
  assert.equal(stored(), '0', `the chosen record ${concept}/${group} is the one deleted: ` + sql(dir, "select CONCEPTO||'/'||GRUPO from DEN order by CONCEPTO, GRUPO limit 3"));
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});
