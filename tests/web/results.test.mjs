// What a clerk sees of a period run: every run ends with a notice of what it wrote and where (with
// the file to download), a link that appends says what the file already held.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, win, shot, idle, cells, sql, openHub } from './support.mjs';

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

async function runWindow(page, hub, button, title, erase) {
  await hub.locator('button', { hasText: button }).click();
  const w = win(page, title);
  await w.waitFor();
  const box = w.locator('input[data-control="?LOC:BRRFIL" i]');
  if (erase) await box.check(); else await box.uncheck();
  await w.locator('button', { hasText: 'Aceptar' }).click();
  await w.waitFor({ state: 'detached' });
}

const notice = (page, text) => page.locator('.result', { hasText: text });

test('each run leaves a notice of what it wrote, with its file to download', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  const hub = await openHub(page);

  await runWindow(page, hub, 'Consolidacion', 'Consolidacion de Novedades', true);
  const consolidated = notice(page, 'Consolidacion de Novedades');
  await consolidated.waitFor();
  assert.match(await consolidated.locator('.result-text').textContent(),
    /^Consolidacion de Novedades: \d+ registros escritos en \.\\MEK0101\.$/);

  await hub.locator('button', { hasText: 'Enlace de MUTRA' }).waitFor();
  await runWindow(page, hub, 'Enlace de MUTRA', 'Exportación MUTRA', true);
  const file = path.join(dir, 'salidas', 'MUTRA.TXT');
  const lines = readFileSync(file, 'latin1').split('\r\n').length - 1;
  const first = page.locator('.result').nth(1);
  await first.waitFor();
  assert.equal(await first.locator('.result-text').textContent(),
    `Exportación MUTRA: ${lines} líneas escritas en .\\salidas\\MUTRA.TXT.`);
  // The file lies in a folder the host serves: the notice offers it, byte for byte.
  const [download] = await Promise.all([page.waitForEvent('download'), first.locator('a.result-file').click()]);
  assert.equal(download.suggestedFilename(), 'MUTRA.TXT');
  assert.deepEqual(readFileSync(await download.path()), readFileSync(file));
  await shot(page, 'qxvrn-result-1366.png');

  // Appended with the check box off: the notice says what the file already held.
  await runWindow(page, hub, 'Enlace de MUTRA', 'Exportación MUTRA', false);
  const second = notice(page, 'El archivo ya tenía');
  await second.waitFor();
  assert.equal(await second.locator('.result-text').textContent(),
    `Exportación MUTRA: ${lines} líneas escritas en .\\salidas\\MUTRA.TXT. El archivo ya tenía ${lines} líneas; las nuevas quedaron a continuación.`);

  // A notice stays until it is closed, also across a reload of the page.
  assert.equal(await page.locator('.result').count(), 3);
  await consolidated.locator('button', { hasText: 'Cerrar' }).click();
  assert.equal(await page.locator('.result').count(), 2);
  await page.reload();
  await notice(page, 'El archivo ya tenía').waitFor();
  assert.equal(await page.locator('.result').count(), 2);
  await win(page, 'Enlaces Especiales').locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});

test('the period look-up opens on the payroll chosen, on its period; descriptions beside', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  const hub = await openHub(page);
  await hub.locator('button[data-control="?CallLookCPR"]').click();
  const look = win(page, 'Periodos de Nómina');
  await look.locator('tbody tr.selected').waitFor();
  const rows = await cells(look.locator('.list table'));
  assert.ok(rows.length > 0);
  assert.ok(rows.every((r) => r[0] === '01' && r[1] === '01'), 'only payroll 01/01: ' + JSON.stringify(rows));
  const selected = await look.locator('tbody tr.selected td').allTextContents();
  assert.deepEqual(selected.slice(0, 5).map((t) => t.trim()), ['01', '01', '2024', '06', '02']);
  await look.locator('button', { hasText: 'Salir' }).click();
  await look.waitFor({ state: 'detached' });
  // The payroll's description and the accounting period's month, shown beside them.
  const payrollName = sql(dir, "select trim(DESCRIPCION) from NOM where TIPO_NOM='01' and CLASE_NOM='01'");
  await hub.locator('.string[data-control="?LOC:NOMINA"]', { hasText: payrollName }).waitFor();
  assert.match(await hub.locator('.string[data-control="?LOC:CONTABLE"]').textContent(), /^Junio de 2024, semana \d+/);
  await hub.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  await page.context().close();
});
