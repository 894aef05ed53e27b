// A whole game on the page with keys: the player's presses follow the
// chant, timed by the tempo gauge as the canvas shows it.
import {execFileSync} from 'node:child_process';
import {join} from 'node:path';

import {AREA, gaugeCell, HOST_BUILD, INK, waitForInk, waitForSelection, waitForTitle}
  from './page.mjs';

// The side each bar of level 1 calls for, whoever owns the bar, from the
// headless game's tick log on the same pairs: bar -> 'z' (left) or 'x'.
function chantOfLevelOne() {
  const log = execFileSync(join(HOST_BUILD, 'bin', 'pelmora-sim'),
                           ['--log', 'tick', '--until-bar', '99', join(HOST_BUILD, 'bin')],
                           {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'],
                            maxBuffer: 64 << 20});
  const chant = new Map();
  for (const m of log.matchAll(/^\d+ tick level=1 bar=(\d+) .* call=([78]) /gm)) {
    chant.set(Number(m[1]), m[2] === '7' ? 'z' : 'x');
  }
  return chant;
}

// Runs in the page: watches the gauge and the two views on every frame and
// notes what changed, with the time.
function watch([cells, leftView, rightView]) {
  const ctx = Module.canvas.getContext('2d');
  const lit = ([x, y]) => {
    const d = ctx.getImageData(x, y, 1, 1).data;
    return !(d[0] === 0x99 && d[1] === 0x99 && d[2] === 0x99);
  };
  // Every seventh byte of an area: enough to see a member move.
  const sample = ([x, y, w, h]) => ctx.getImageData(x, y, w, h).data.filter((_, i) => i % 7 === 0);
  const changed = (a, b) => {
    let n = 0;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++n;
    return n / a.length;
  };
  const w = window.pelmoraWatch = {bars: 0, events: [], lead: null, moved: [0, 0]};
  let litBefore = 0, was3 = false, views = null, looked = 0;
  const look = () => {
    const now = performance.now();
    // The gauge fills cell by cell and starts again with each bar.
    const litNow = cells.filter(lit).length;
    const on3 = lit(cells[3]);
    if (litNow > 0 && (litBefore === 0 || litNow < litBefore)) {
      w.events.push({bar: ++w.bars, kind: 'start', t: now});
      if (w.bars === 1) views = [sample(leftView), sample(rightView)];
      // Who leads: the first bar is the leader's, who calls in it while
      // the other member stands still.
      if (w.bars === 2) w.lead = w.moved[0] > w.moved[1] ? 0 : 1;
    }
    if (on3 && !was3) w.events.push({bar: w.bars, kind: 'green', t: now});
    litBefore = litNow;
    was3 = on3;
    if (w.bars === 1 && now - looked > 20) {
      looked = now;
      w.moved[0] = Math.max(w.moved[0], changed(views[0], sample(leftView)));
      w.moved[1] = Math.max(w.moved[1], changed(views[1], sample(rightView)));
    }
  };
  setInterval(look, 2);
}

// The name is typed in two ways: `typed` with keys, then `composed` through
// the browser's input method (as a Japanese input method gives it).
export async function playToTopTen(page, {typed = 'E', composed = 'ぺる', lowest = 1500, shots} = {}) {
  const chant = chantOfLevelOne();
  if (chant.size < 60) throw new Error(`pelmora-sim gave ${chant.size} bars of level 1`);
  await waitForTitle(page);
  await page.keyboard.press('z');
  await waitForSelection(page);
  await page.keyboard.press('x');
  // From the level message on, the gauge is the play screen's, all unlit.
  await waitForInk(page, AREA.levelMessage, INK.red, 0.02, 60000);
  const cells = [0, 1, 2, 3, 4, 5, 6].map(gaugeCell);
  await page.evaluate(watch, [cells, AREA.leftView, AREA.rightView]);

  // Each correct press is worth 50 points at least; one more than the
  // lowest entry needs, then the wrong button ends the game.
  const needed = Math.floor(lowest / 50) + 1;
  let pressed = 0, seen = 0, lead = null;
  const deadline = Date.now() + 400000;
  while (Date.now() < deadline) {
    const w = await page.evaluate(() => ({lead: window.pelmoraWatch.lead,
                                           events: window.pelmoraWatch.events.slice()}));
    if (lead === null) lead = w.lead;
    for (; seen < w.events.length; ++seen) {
      const e = w.events[seen];
      if (e.kind !== 'green' || lead === null) continue;
      if ((lead + e.bar - 1) % 3 !== 2) continue;
      const side = chant.get(e.bar);
      if (!side) throw new Error(`the chant has no bar ${e.bar}`);
      const wrong = pressed >= needed;
      await page.keyboard.press(wrong ? (side === 'z' ? 'x' : 'z') : side);
      if (wrong) return finish(page, typed, composed, pressed, shots);
      ++pressed;
    }
    await page.waitForTimeout(5);
  }
  throw new Error(`the game did not end (${pressed} presses, lead ${lead})`);
}

async function finish(page, typed, composed, pressed, shots) {
  const shot = (name) => shots && page.screenshot({path: join(shots, `${name}.png`)});
  await waitForInk(page, AREA.gameOver, INK.red, 0.1, 30000);
  await shot('game-over');
  await page.keyboard.press('Enter');
  await waitForInk(page, AREA.nameBox, INK.blue, 0.05, 30000);
  await shot('name-box');
  await page.keyboard.type(typed);
  const cdp = await page.context().newCDPSession(page);
  for (let n = 1; n <= composed.length; ++n) {
    await cdp.send('Input.imeSetComposition', {text: composed.slice(0, n), selectionStart: n,
                                               selectionEnd: n});
  }
  await cdp.send('Input.insertText', {text: composed});
  await cdp.detach();
  await page.waitForTimeout(300);
  await shot('name-typed');
  await page.keyboard.press('Enter');
  return {name: typed + composed, pressed};
}
