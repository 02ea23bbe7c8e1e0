// A process window started from the special-links window: its progress bar moves while the
// consolidation runs. Needs TVRN:MNUWINSPE in the module; until then the test says so and skips.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, win, dialog } from './support.mjs';

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir, 500);
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test('the consolidation progress bar moves while the process runs', async (t) => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Vivvorn', 'Enlaces Especiales');
  const hub = win(page, 'Enlaces Especiales');
  await Promise.race([hub.waitFor(), dialog(page).waitFor()]);
  if (await dialog(page).count()) {
    t.skip('TVRN:MNUWINSPE no está todavía en el módulo');
    await dialog(page).locator('button').first().click();
    await page.context().close();
    return;
  }
  const type = async (name, value) => {
    const i = hub.locator(`input[data-control="${name}" i]`);
    await i.fill(value);
    await i.press('Tab');
  };
  // A value the hub does not find opens its lookup over it: choose the row there.
  const pick = async (title, ...cellsOfRow) => {
    const look = win(page, title);
    if (!(await look.count())) return false;
    let row = look.locator('tbody tr');
    for (const c of cellsOfRow) row = row.filter({ has: page.locator('td', { hasText: new RegExp('^' + c + '$') }) });
    await row.first().click();
    await look.locator('button', { hasText: 'Seleccionar' }).click();
    await look.waitFor({ state: 'detached' });
    return true;
  };
  await type('?GLO:TIPO_NOM', '01');
  await page.waitForTimeout(300);
  await pick('Nóminas', '01', '01');
  await type('?GLO:CLASE_NOM', '01');
  await type('?GLO:ANO', '2024');
  await page.waitForTimeout(300);
  if (!(await pick('Periodos de Nómina', '2024', '06', '02'))) {
    await type('?GLO:MES', '06');
    await type('?GLO:PRD', '02');
  }
  await hub.locator('button', { hasText: 'Consolidacion' }).click();
  const proc = win(page, 'Consolidacion de Novedades');
  await proc.waitFor();
  // Every value the bar shows, as the browser draws it.
  await page.evaluate(() => {
    window.seen = [];
    const tick = () => {
      const p = document.querySelector('.win progress');
      if (p) window.seen.push(Number(p.value));
      requestAnimationFrame(tick);
    };
    tick();
  });
  const erase = proc.locator('input[data-control="?LOC:BRRFIL" i]');
  if (await erase.count()) await erase.check();
  await proc.locator('button', { hasText: 'Aceptar' }).click();
  await page.waitForFunction(() => window.seen.some((v) => v > 0 && v < 100), null, { timeout: 60000 });
  const seen = await page.evaluate(() => [...new Set(window.seen)]);
  assert.ok(seen.filter((v) => v > 0 && v < 100).length >= 2, 'the bar took several values: ' + seen.join(','));
  await page.context().close();
});
