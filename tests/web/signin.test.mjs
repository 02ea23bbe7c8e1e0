// Sign-in, the menu, and what a request without a session or without the CSRF token gets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, shot } from './support.mjs';

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) {
    const { code } = await server.stop();
    assert.equal(code, 0, 'serve ends cleanly on SIGTERM: ' + server.output());
    assert.match(server.output(), /servidor detenido/);
  }
});

test('serve listens on loopback and says where', () => {
  assert.match(server.output(), /atendiendo en http:\/\/127\.0\.0\.1:\d+\//);
});

test('nothing but the sign-in page is served without a session', async () => {
  const page = await newPage(browser);
  await page.goto(server.url + '/');
  assert.match(page.url(), /\/login\.html$/);
  for (const p of ['/index.html', '/app.js', '/api/menu', '/api/state', '/api/session']) {
    const r = await page.request.get(server.url + p, { maxRedirects: 0 });
    assert.ok(r.status() === 401 || r.status() === 302, p + ' answered ' + r.status());
  }
  const css = await page.request.get(server.url + '/style.css');
  assert.equal(css.status(), 200);
  await page.context().close();
});

test('a wrong password is refused in Spanish, and repeated failures must wait', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, 'clave-equivocada');
  await page.locator('#message', { hasText: 'Usuario o clave incorrectos.' }).waitFor();
  // Right away again: the delay after a failure holds even the right password back.
  await page.fill('#password', demo.password);
  await page.click('#enter');
  await page.locator('#message', { hasText: 'Demasiados intentos fallidos. Espere 1 segundo e intente de nuevo.' }).waitFor();
  assert.match(page.url(), /login\.html/);
  // The form's own checks speak Spanish too, and send nothing.
  await page.fill('#user', '');
  await page.click('#enter');
  await page.locator('#message', { hasText: 'Escriba el usuario.' }).waitFor();
  await page.fill('#user', demo.user);
  await page.fill('#password', '');
  await page.press('#password', 'Enter');
  await page.locator('#message', { hasText: 'Escriba la clave.' }).waitFor();
  assert.ok(await page.locator('#password').evaluate((e) => e === document.activeElement));
  // A name that does not exist answers the same as a wrong password (once this address's delay
  // of one second is over).
  await new Promise((r) => setTimeout(r, 1100));
  await signIn(page, server.url, 'nadie', 'x');
  await page.locator('#message', { hasText: 'Usuario o clave incorrectos.' }).waitFor();
  await page.context().close();
});

test('signing in shows the menu with its groups; the cookie is HttpOnly and SameSite=Strict', async () => {
  await new Promise((r) => setTimeout(r, 2100));  // the delay left by the failure above
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await page.locator('.menubar .menu-head').first().waitFor();
  assert.equal(await page.locator('#apptitle').textContent(), 'Procesos Especiales de Vorn de Colombia S.A.');
  const groups = await page.locator('.menubar > .menu-group > .menu-head').allTextContents();
  assert.deepEqual(groups, ['Vivvorn', 'Enlaces', 'Préstamos', 'Administracion']);
  const cookies = await page.context().cookies();
  const sid = cookies.find((c) => c.name === 'qxvrn_sid');
  assert.ok(sid && sid.httpOnly && sid.sameSite === 'Strict');
  assert.ok(!page.url().includes(sid.value), 'the session id never goes in a URL');

  // Access letters: Alt+V opens "&Vivvorn".
  await page.keyboard.press('Alt+v');
  await page.locator('.menu-group.menu-open .menu-head', { hasText: 'Vivvorn' }).waitFor();
  await page.keyboard.press('Escape');
  await menu(page, 'Préstamos', 'Transferencia a Nómina');
  for (const t of ['Importación', 'Complementación', 'Consulta', 'Informes', 'Certificados', 'Transferencia Global', 'Transferencia Individual'])
    assert.ok(await page.locator('.menu-open .menu-list button', { hasText: t }).count() > 0, t);
  await shot(page, 'qxvrn-menu.png');
  await page.keyboard.press('Escape');

  // A request that changes state without the CSRF token is refused, with the cookie or not.
  const r = await page.evaluate(async () => {
    const res = await fetch('/api/run', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ path: [3, 0] }) });
    return { status: res.status, body: await res.json() };
  });
  assert.equal(r.status, 403);
  assert.match(r.body.error, /ficha de seguridad/);
  const running = await page.evaluate(async () => (await (await fetch('/api/state?since=0')).json()).running);
  assert.equal(running, false, 'nothing was started');

  await page.click('#logout');
  await page.waitForURL(/login\.html/);
  const gone = await page.request.get(server.url + '/api/menu');
  assert.equal(gone.status(), 401);
  await page.context().close();
});
