// A cost-centre report as a clerk runs it: the hub, the consolidation, the cost-centre menu and its
// generation, then the period report through the device window to its preview, its pages turned
// and zoomed, and its PDF downloaded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, win, dialog, shot, idle, choose, noMessage } from './support.mjs';

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir, 300);
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test('the period cost-centre report from the hub: device, preview, pages, PDF', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Vivvorn', 'Enlaces Especiales');
  const hub = win(page, 'Enlaces Especiales');
  await hub.waitFor();
  const type = hub.locator('input[data-control="?GLO:TIPO_NOM"]');
  await type.fill('01');
  await type.press('Tab');
  await choose(page, 'Nóminas', '01', '01');
  await hub.locator('button[data-control="?CallLookCPR"]').click();
  await choose(page, 'Periodos de Nómina', '01', '01', '2024', '06', '02');
  await hub.locator('button', { hasText: 'Consolidacion' }).click();
  const consol = win(page, 'Consolidacion de Novedades');
  await consol.locator('input[data-control="?LOC:BRRFIL" i]').check();
  await consol.locator('button', { hasText: 'Aceptar' }).click();
  await consol.waitFor({ state: 'detached', timeout: 60000 });
  await noMessage(page);

  await hub.locator('button', { hasText: 'Enlace de Centro de Costo' }).click();
  const mnu = win(page, 'Procesos de Centros de Costo');
  await mnu.waitFor();
  await mnu.locator('button', { hasText: 'Generación' }).click();
  const gen = win(page, 'Generacion CCosto');
  await gen.locator('button', { hasText: 'Aceptar' }).click();
  await gen.waitFor({ state: 'detached', timeout: 60000 });
  await noMessage(page);

  await mnu.locator('button', { hasText: 'Informe Grupo Concepto del Periodo' }).click();
  const dev = win(page, 'Dispositivo de Salida');
  await dev.waitFor();
  await dev.locator('label', { hasText: 'Impresora' }).locator('input').check();
  await dev.locator('button', { hasText: 'Aceptar' }).click();
  const preview = win(page, 'Vista Previa');
  await preview.waitFor({ timeout: 60000 });
  const img = preview.locator('img.page');
  await page.waitForFunction(() => { const i = document.querySelector('img.page'); return i && i.complete && i.naturalWidth > 0; });
  assert.equal(await img.evaluate((i) => i.naturalWidth), 816, 'a letter page at 96 pixels an inch');
  const where = () => preview.locator('[data-control="?LOC:DONDE" i]').textContent();
  assert.match(await where(), /^Página 1 de \d+/);
  const pages = Number((await where()).match(/de (\d+)/)[1]);
  if (pages > 1) {
    const first = await img.getAttribute('src');
    await preview.locator('button', { hasText: /^>$/ }).click();
    await page.waitForFunction((f) => document.querySelector('img.page').getAttribute('src') !== f, first);
    assert.match(await where(), /^Página 2 de /);
  }
  const width = await img.evaluate((i) => i.getBoundingClientRect().width);
  await preview.locator('button[title="Acercar"]').click();
  assert.ok((await img.evaluate((i) => i.getBoundingClientRect().width)) > width, 'zoomed in');
  await shot(page, 'qxvrn-report-preview.png');

  const [download] = await Promise.all([page.waitForEvent('download'), preview.locator('a', { hasText: 'Descargar PDF' }).click()]);
  assert.equal(download.suggestedFilename(), 'Tvrn_Nen630r.pdf');
  const saved = path.join(dir, 'descargado.pdf');
  await download.saveAs(saved);
  assert.equal(readFileSync(saved).subarray(0, 5).toString('latin1'), '%PDF-');

  await preview.locator('button', { hasText: 'Salir' }).click();
  await preview.waitFor({ state: 'detached' });
  await mnu.locator('button', { hasText: 'Salir' }).click();
  await mnu.waitFor({ state: 'detached' });
  await hub.locator('button', { hasText: 'Salir' }).click();
  await hub.waitFor({ state: 'detached' });
  await idle(page);

  // A file the windows no longer show is not served.
  const gone = await page.evaluate(async () => (await fetch('/api/shown?lane=1&window=1&control=%3FLOC%3APDF')).status);
  assert.equal(gone, 404);
  await page.context().close();
});
