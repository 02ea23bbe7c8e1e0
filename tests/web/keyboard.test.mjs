// A clerk at the keyboard: a value typed just before Enter is never lost, however late its request
// arrives; Home and End go to the ends of the whole list; Tab stays in the window; every menu item
// can be reached with the arrows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, win, sql, idle } from './support.mjs';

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

async function openCostCentres(page) {
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Administracion', 'Centros de Costo de Mantenimiento');
  const browse = win(page, 'Centros de Costo de Mantenimiento');
  await browse.waitFor();
  const list = browse.locator('.list table');
  await list.locator('tbody tr').first().waitFor();
  return { browse, list };
}

test('a value typed just before Enter is saved even when its request arrives 80 ms late', async () => {
  const page = await newPage(browser);
  const { browse, list } = await openCostCentres(page);
  // The request that carries the typed code is held back; Enter's "Aceptar" follows at once.
  await page.route('**/api/event', async (route) => {
    if ((route.request().postData() || '').includes('"values"')) await new Promise((r) => setTimeout(r, 80));
    await route.continue();
  });
  for (const code of ['1101', '1102', '1103']) {
    await browse.locator('button', { hasText: 'Insertar' }).click();
    const form = win(page, 'Registro de');
    const field = form.locator('input[data-control="?CCM:CCOSTO"]');
    await field.waitFor();
    await field.fill(code);
    await field.press('Enter');
    await form.waitFor({ state: 'detached' });
    await list.locator('tbody tr', { hasText: code }).waitFor();
    assert.equal(sql(dir, `select count(*) from CCM where CCOSTO='${code}'`), '1');
  }
  assert.equal(sql(dir, "select count(*) from CCM where trim(CCOSTO)=''"), '0');
  await page.unroute('**/api/event');
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});

test('Home and End go to the first and the last row of the whole list', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Administracion', 'Conceptos de Distribucion Contable');
  const browse = win(page, 'Conceptos de Distribucion Contable');
  const list = browse.locator('.list table');
  await list.locator('tbody tr').first().waitFor();
  const [first, last, all] = sql(dir, 'select min(CONCEPTO), max(CONCEPTO), count(*) from DEN').split('|');
  const held = await list.locator('tbody tr').count();
  assert.ok(Number(all) > held, `the list holds ${held} of ${all} rows: End must go past them`);
  const selected = () => list.locator('tbody tr.selected td').first().textContent().then((t) => t.trim());
  await list.focus();
  await page.keyboard.press('End');
  await page.waitForFunction((c) => document.querySelector('.list tr.selected td')?.textContent.trim() === c, last);
  assert.equal(await selected(), last);
  await page.keyboard.press('Home');
  await page.waitForFunction((c) => document.querySelector('.list tr.selected td')?.textContent.trim() === c, first);
  assert.equal(await selected(), first);
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});

test('Tab and Shift+Tab stay inside the window on top', async () => {
  const page = await newPage(browser);
  const { browse } = await openCostCentres(page);
  await browse.locator('button', { hasText: 'Insertar' }).click();
  const form = win(page, 'Registro de');
  await form.locator('input[data-control="?CCM:CCOSTO"]').waitFor();
  const inside = () => page.evaluate(() => {
    const wins = [...document.querySelectorAll('.win')];
    return wins[wins.length - 1].contains(document.activeElement);
  });
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    assert.ok(await inside(), 'Tab ' + (i + 1) + ' left the window');
  }
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Shift+Tab');
    assert.ok(await inside(), 'Shift+Tab ' + (i + 1) + ' left the window');
  }
  await page.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});

test('every menu item is reached with the arrows and Enter, "Préstamos" included', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await page.locator('.menubar .menu-head').first().waitFor();
  const focused = () => page.evaluate(() => document.activeElement.textContent.trim());
  // No access letter is invented for a group or an item that has none.
  assert.equal(await page.locator('.menubar > .menu-group > .menu-head', { hasText: 'Préstamos' }).locator('u').count(), 0);
  await page.keyboard.press('F10');
  assert.equal(await focused(), 'Vivvorn');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.equal(await focused(), 'Préstamos');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'Importación');
  assert.equal(await page.locator('.menu-open .menu-item', { hasText: 'Importación' }).locator('u').count(), 0);
  // Down to the submenu "Informes", Right into it, Left back out.
  for (let i = 0; i < 10 && (await focused()) !== 'Informes'; i++) await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'Informes');
  await page.keyboard.press('ArrowRight');
  assert.match(await focused(), /Préstamos sin Transferir/);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await focused(), 'Informes');
  // Right from a plain item goes on to the next group, whose list opens.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.locator('.menu-group.menu-open > .menu-head').textContent(), 'Administracion');
  for (let i = 0; i < 20 && !/Centros de Costo de Mantenimiento/.test(await focused()); i++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const browse = win(page, 'Centros de Costo de Mantenimiento');
  await browse.waitFor();
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});
