// The page at the sizes a clerk's screen has (1024x700 and 1366x768): message boxes on the page
// when no window is open, submenus that stay on the page, the browse's buttons, the button
// pictures; and screenshots of the hub, a browse, a form and a result notice at both sizes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tempDir, demoDatabase, addUser, startServer, launch, newPage, signIn, menu, win, dialog, shot, idle, openHub } from './support.mjs';

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  addUser(dir, demo.db, 'sinderechos', 'Clave-de-prueba-1');
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

const SIZES = [[1024, 700], [1366, 768]];

// The box of an element, and whether it lies wholly on the page.
async function onPage(page, locator) {
  const r = await locator.boundingBox();
  const { width, height } = page.viewportSize();
  return { r, inside: r && r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height };
}

test('a message box with no window under it stands on the page', async () => {
  for (const [width, height] of SIZES) {
    const page = await newPage(browser, width, height);
    await signIn(page, server.url, 'sinderechos', 'Clave-de-prueba-1');
    await menu(page, 'Administracion', 'Centros de Costo de Mantenimiento');
    const box = dialog(page);
    await box.waitFor();
    const { r, inside } = await onPage(page, box);
    assert.ok(inside, `${width}x${height}: the box lies at ${JSON.stringify(r)}`);
    await shot(page, `qxvrn-box-${width}.png`);
    await box.locator('button', { hasText: 'Aceptar' }).click();
    await idle(page);
    await page.context().close();
  }
});

test('every submenu opens on the page, to the left when the right has no room', async () => {
  const page = await newPage(browser, 1024, 700);
  await signIn(page, server.url, demo.user, demo.password);
  await page.locator('.menubar .menu-head').first().waitFor();
  const groups = await page.locator('.menubar > .menu-group > .menu-head').allTextContents();
  let subs = 0;
  for (const g of groups) {
    await menu(page, g);
    const list = page.locator('.menu-group.menu-open > .menu-list');
    assert.ok((await onPage(page, list)).inside, g);
    const heads = await list.locator(':scope > .menu-sub > .menu-head').allTextContents();
    for (const h of heads) {
      await list.locator(':scope > .menu-sub > .menu-head', { hasText: h }).click();
      const sub = page.locator('.menu-sub.menu-open > .menu-list');
      const { r, inside } = await onPage(page, sub);
      assert.ok(inside, `${g} › ${h} lies at ${JSON.stringify(r)}`);
      subs++;
      if (g === 'Administracion') await shot(page, 'qxvrn-submenu-1024.png');
    }
    await page.keyboard.press('Escape');
    await page.mouse.click(900, 650);
  }
  assert.ok(subs >= 3, 'submenus seen: ' + subs);
  await page.context().close();
});

test('button pictures come from the icon set, one of their own for each action', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Administracion', 'Conceptos de Distribucion Contable');
  const browse = win(page, 'Conceptos de Distribucion Contable');
  await browse.locator('tbody tr').first().waitFor();
  const pictures = await browse.locator('button[data-icon]').evaluateAll((bs) => bs.map((b) => [b.textContent.trim(), getComputedStyle(b, '::before').getPropertyValue('--icon').trim()]));
  const by = Object.fromEntries(pictures);
  for (const t of ['Insertar', 'Cambiar', 'Borrar', 'Salir']) assert.match(by[t] || '', /\/icons\/[a-z0-9-]+\.svg/, t);
  assert.equal(new Set(Object.values(by)).size, Object.keys(by).length, JSON.stringify(by));
  // Each picture is a file the host serves.
  for (const url of Object.values(by)) {
    const path = /\/icons\/[a-z0-9-]+\.svg/.exec(url)[0];
    const res = await page.request.get(server.url + path);
    assert.equal(res.status(), 200, path);
    assert.match(await res.text(), /<svg/);
  }
  // The actions keep their own size: the hidden "Seleccionar" leaves no room to fill.
  const widths = await browse.locator('.button-row button:visible').evaluateAll((bs) => bs.map((b) => b.getBoundingClientRect().width));
  assert.ok(widths.length >= 3 && widths.every((w) => w < 200), JSON.stringify(widths));
  // The form's "Cancelar" has a picture other than the browse's "Borrar".
  await browse.locator('button', { hasText: 'Insertar' }).click();
  const form = win(page, 'Adding a DEN Record');
  await form.waitFor();
  const cancel = await form.locator('button', { hasText: 'Cancelar' }).evaluate((b) => getComputedStyle(b, '::before').getPropertyValue('--icon').trim());
  assert.notEqual(cancel, by.Borrar);
  await page.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});

test('screenshots of the hub with a result, a browse and a form at both sizes', async () => {
  for (const [width, height] of SIZES) {
    const page = await newPage(browser, width, height);
    await signIn(page, server.url, demo.user, demo.password);
    const hub = await openHub(page);
    await hub.locator('button', { hasText: 'Consolidacion' }).click();
    const consol = win(page, 'Consolidacion de Novedades');
    await consol.locator('input[data-control="?LOC:BRRFIL" i]').check();
    await consol.locator('button', { hasText: 'Aceptar' }).click();
    await consol.waitFor({ state: 'detached' });
    await page.locator('.result').first().waitFor();
    await hub.locator('button', { hasText: 'Enlace de MUTRA' }).waitFor();
    assert.ok((await onPage(page, hub)).inside || height < 768, `${width}: the hub leaves the page`);
    await shot(page, `qxvrn-hub-${width}.png`);
    await page.locator('.result button', { hasText: 'Cerrar' }).click();
    await hub.locator('button', { hasText: 'Salir' }).click();
    await hub.waitFor({ state: 'detached' });
    await idle(page);

    await menu(page, 'Administracion', 'Conceptos de Distribucion Contable');
    const browse = win(page, 'Conceptos de Distribucion Contable');
    await browse.locator('tbody tr').first().waitFor();
    await shot(page, `qxvrn-browse-${width}.png`);
    await browse.locator('button', { hasText: 'Cambiar' }).click();
    const form = win(page, 'DEN');
    await form.locator('input[data-control="?DEN:CUENTA"]').waitFor();
    await shot(page, `qxvrn-form-${width}.png`);
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
    await browse.locator('button', { hasText: 'Salir' }).click();
    await idle(page);
    await page.context().close();
  }
});
