// The game's page in Chromium, driven as a player would: keys, clicks, taps
// and files dropped on it, served on 127.0.0.1 from the built site.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  AREA, Browser, canvasPixels, difference, GOLDEN, HOST_BUILD, INK, inkFraction, PAIRS_FOLDER,
  pickFiles, startServer, storedFile, waitForInk, waitForRun, waitForSelection, waitForTitle,
} from './lib/page.mjs';
import {readPng} from './lib/png.mjs';
import {playToTopTen} from './lib/play.mjs';

const work = mkdtempSync(join(tmpdir(), 'pelmora-web-files-'));
let site;
before(async () => { site = await startServer(); });
after(() => site.server.close());

// The goldens' pair, made by the native build's fixture writer. Named to
// come first in the selection, before the demo pairs.
function fixturePair() {
  const file = join(work, 'A.PMD');
  execFileSync(join(HOST_BUILD, 'bin', 'write_fixture_pair'), [file]);
  return file;
}

// The canvas equals the golden picture within a few seconds.
async function matchesGolden(page, name) {
  const golden = readPng(join(GOLDEN, name, 'expected.png'));
  let diff;
  for (let i = 0; i < 50; ++i) {
    diff = difference(await canvasPixels(page), golden);
    if (diff.count === 0) return;
    await page.waitForTimeout(100);
  }
  assert.fail(`the canvas differs from ${name} in ${diff.count} pixels, first at ${diff.first}`);
}

const shiftJis = new TextDecoder('shift_jis');

// PELMORA.BTS: "PMSC", then ten entries of a score in tens (16 bits), the
// name's length and eight bytes of name.
function bestScores(bytes) {
  assert.equal(bytes.toString('latin1', 0, 4), 'PMSC');
  const entries = [];
  for (let k = 0; k < 10; ++k) {
    const at = 4 + 11 * k;
    entries.push({score: bytes.readUInt16LE(at) * 10,
                  name: shiftJis.decode(bytes.subarray(at + 3, at + 3 + bytes[at + 2]))});
  }
  return entries;
}

async function reloadAfterPick(page, files) {
  const reloaded = page.waitForEvent('load', {timeout: 20000});
  await pickFiles(page, files);
  await reloaded;
  await waitForRun(page);
}

describe('the title in the page', () => {
  const browser = new Browser();
  let page;
  before(async () => {
    await browser.start();
    page = await browser.open(site.url);
  });
  after(() => browser.dispose());

  test('says how to get sound until the first key, which starts it', async () => {
    await waitForTitle(page);
    assert.equal(await page.locator('#sound').isVisible(), true);
    await page.keyboard.press('Shift');
    assert.equal(await page.locator('#sound').isVisible(), false);
    const state = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext &&
                                            Module.SDL2.audioContext.state);
    assert.equal(state, 'running');
  });

  test('shows the desktop\'s title pixel for pixel, with a pair dropped on the page first',
       async () => {
    await reloadAfterPick(page, [fixturePair()]);
    await matchesGolden(page, 'window_title');
    await page.screenshot({path: join(work, 'title.png')});
  });

  test('is drawn at a whole factor of its size, sharp', async () => {
    const look = await page.evaluate(() => {
      const c = Module.canvas, s = getComputedStyle(c);
      return {w: c.width, h: c.height, cw: parseFloat(s.width), ch: parseFloat(s.height),
              rendering: s.imageRendering};
    });
    assert.equal(look.w, 632);
    assert.equal(look.h, 408);
    assert.equal(look.cw / look.w, 2, 'a 1300x900 page holds the picture twice its size');
    assert.equal(look.ch / look.h, 2);
    assert.equal(look.rendering, 'pixelated');
  });

  // A key held as a person holds it: the browser grants the request in the
  // handler of the next input after the game asked (SDL defers it there).
  const holdF11 = async () => {
    await page.keyboard.down('F11');
    await page.waitForTimeout(120);
    await page.keyboard.up('F11');
  };

  test('fills the screen through the browser\'s fullscreen with F11, and leaves it', async () => {
    await holdF11();
    await page.waitForFunction(() => document.fullscreenElement === Module.canvas, null,
                               {timeout: 5000});
    // The picture at the largest whole factor, centred on black.
    const golden = readPng(join(GOLDEN, 'window_title', 'expected.png'));
    let wrong = -1;
    for (let i = 0; i < 50 && wrong !== 0; ++i) {
      await page.waitForTimeout(100);
      const shot = await canvasPixels(page);
      const f = Math.floor(Math.min(shot.width / 632, shot.height / 408));
      const left = (shot.width - 632 * f) >> 1, top = (shot.height - 408 * f) >> 1;
      wrong = 0;
      for (let y = 0; y < 408; y += 3) {
        for (let x = 0; x < 632; x += 3) {
          const a = ((top + y * f) * shot.width + left + x * f) * 3, b = (y * 632 + x) * 3;
          if (shot.rgb.compare(golden.rgb, b, b + 3, a, a + 3) !== 0) ++wrong;
        }
      }
      if (shot.rgb[0] !== 0 && left > 0) ++wrong;  // the border is black
    }
    await page.screenshot({path: join(work, 'fullscreen.png')});
    assert.equal(wrong, 0, `${wrong} sampled pixels differ from the golden in fullscreen`);
    await holdF11();
    await page.waitForFunction(() => !document.fullscreenElement, null, {timeout: 5000});
    await matchesGolden(page, 'window_title');
  });

  test('gives a right click to the game\'s window menu, not the browser\'s', async () => {
    const box = await page.locator('#canvas').boundingBox();
    const before = await canvasPixels(page);
    const suppressed = page.evaluate(() => new Promise((done) => {
      window.addEventListener('contextmenu', (e) => done(e.defaultPrevented), {once: true});
    }));
    await page.mouse.click(box.x + 100 * 2, box.y + 100 * 2, {button: 'right'});
    assert.equal(await suppressed, true);
    let changed = 0;
    for (let i = 0; i < 50 && changed === 0; ++i) {
      await page.waitForTimeout(50);
      changed = difference(await canvasPixels(page), before).count;
    }
    assert.ok(changed > 0, 'the window menu did not open');
    await page.screenshot({path: join(work, 'menu.png')});
    await page.keyboard.press('Escape');
  });
});

describe('pairs dropped on the page', () => {
  const browser = new Browser();
  let page;
  before(async () => {
    await browser.start();
    page = await browser.open(site.url);
    await waitForTitle(page);
  });
  after(() => browser.dispose());

  test('a dropped pair is kept and joins the selection', async () => {
    const file = fixturePair();
    const drop = await page.evaluateHandle((bytes) => {
      const t = new DataTransfer();
      t.items.add(new File([new Uint8Array(bytes)], 'A.PMD'));
      return t;
    }, Array.from((await import('node:fs')).readFileSync(file)));
    const reloaded = page.waitForEvent('load', {timeout: 20000});
    await page.dispatchEvent('#canvas', 'drop', {dataTransfer: drop});
    await reloaded;
    await waitForRun(page);
    await waitForTitle(page);
    assert.ok(await storedFile(page, `${PAIRS_FOLDER}/A.PMD`), 'A.PMD is not in the storage');
    // The dropped pair comes first: the selection shows it as the desktop's
    // golden does.
    await page.keyboard.press('z');
    await waitForSelection(page);
    await matchesGolden(page, 'window_selection');
    await page.keyboard.press('Escape');
  });

  test('files that are no pair are refused with a message', async () => {
    const cases = [
      {name: 'picture.png', bytes: [1, 2, 3], says: 'PMD ファイルではありません'},
      {name: '.pmd', bytes: [1], says: 'PMD ファイルではありません'},
    ];
    for (const c of cases) {
      const path = join(work, c.name);
      writeFileSync(path, Buffer.from(c.bytes));
      await pickFiles(page, [path]);
      await page.waitForFunction((s) => document.getElementById('note').textContent.includes(s),
                                 c.says, {timeout: 5000});
      assert.equal(await storedFile(page, `${PAIRS_FOLDER}/${c.name}`), null);
    }
  });

  test('a pair file too large to hold is refused before it is read', async () => {
    const path = join(work, 'HUGE.PMD');
    writeFileSync(path, Buffer.alloc(65 * 1024 * 1024, 0x5a));
    await pickFiles(page, [path]);
    await page.waitForFunction(() => document.getElementById('note').textContent
                                       .includes('大きすぎます'), null, {timeout: 10000});
    assert.equal(await storedFile(page, `${PAIRS_FOLDER}/HUGE.PMD`), null);
  });

  test('a hostile pair is passed over as on the desktop, the game playing on', async () => {
    // Garbage under a pair's name, sorted before the pair dropped above:
    // the desktop drops a file that does not load from the list, so the
    // selection opens on the next pair.
    const path = join(work, '0BAD.PMD');
    writeFileSync(path, Buffer.alloc(4096, 0x5a));
    await reloadAfterPick(page, [path]);
    assert.ok(await storedFile(page, `${PAIRS_FOLDER}/0BAD.PMD`));
    await waitForTitle(page);
    await page.keyboard.press('z');
    await waitForSelection(page);
    await matchesGolden(page, 'window_selection');
    await page.screenshot({path: join(work, 'hostile.png')});
    assert.deepEqual(browser.errors, []);
  });
});

describe('touch', () => {
  const browser = new Browser({hasTouch: true, isMobile: false});
  let page;
  before(async () => {
    await browser.start();
    page = await browser.open(site.url);
    await waitForTitle(page);
  });
  after(() => browser.dispose());

  test('a tap on the left beat button plays it', async () => {
    const box = await page.locator('#canvas').boundingBox();
    const [x, y, w, h] = AREA.leftButton;
    const scale = box.width / 632;
    await page.touchscreen.tap(box.x + (x + w / 2) * scale, box.y + (y + h / 2) * scale);
    await waitForSelection(page, 10000);
    await page.screenshot({path: join(work, 'tapped.png')});
  });
});

describe('a whole game', () => {
  const browser = new Browser();
  after(() => browser.dispose());

  test('played with keys to a top-ten score, the name typed and composed through the input ' +
       'method, kept across a reload and a restart',
       {timeout: 600000}, async () => {
    await browser.start();
    const page = await browser.open(site.url);
    const result = await playToTopTen(page, {shots: work});
    await waitForTitle(page, 60000);
    let stored = null;
    for (let i = 0; i < 100 && !stored; ++i) {
      stored = await storedFile(page, `${PAIRS_FOLDER}/PELMORA.BTS`);
      if (!stored) await page.waitForTimeout(100);
    }
    assert.ok(stored, 'PELMORA.BTS is not in the storage: ' + await page.evaluate(
        (folder) => JSON.stringify([FS.readdir(folder), document.getElementById('note')
                                                          .textContent]), PAIRS_FOLDER));
    await page.waitForTimeout(500);
    const board = await canvasPixels(page);
    assert.equal(stored.length, 114);
    const entries = bestScores(Buffer.from(stored));
    const mine = entries.find((e) => e.name === result.name);
    assert.ok(mine, `PELMORA.BTS holds ${JSON.stringify(entries)}, not ${result.name}`);
    assert.ok(mine.score > 1500, `${result.name} scored ${mine.score}`);
    assert.deepEqual(entries[9], {score: 2000, name: 'III'}, 'the ninth did not move down');

    const sameBoard = async (p, when) => {
      await waitForTitle(p);
      const d = difference(await canvasPixels(p), board, AREA.board);
      assert.equal(d.count, 0, `the board ${when} differs in ${d.count} pixels, first ${d.first}`);
    };
    await page.reload();
    await waitForRun(page);
    await sameBoard(page, 'after a reload');

    await browser.stop();
    await browser.start();
    const again = await browser.open(site.url);
    await sameBoard(again, 'after the browser\'s restart');
    await again.screenshot({path: join(work, 'board-after-restart.png')});
  });
});

describe('a storage the browser refuses', () => {
  // As in a private window that keeps nothing: IndexedDB cannot be opened.
  const browser = new Browser();
  after(() => browser.dispose());

  test('gives the write warning for the scores, and the game plays on', {timeout: 600000},
       async () => {
    const context = await browser.start();
    await context.addInitScript(() => {
      indexedDB.open = () => { throw new DOMException('refused', 'SecurityError'); };
    });
    const page = await browser.open(site.url);
    await page.waitForFunction(() => document.getElementById('note').textContent
                                       .includes('保存領域が使えません'), null, {timeout: 10000});
    await playToTopTen(page, {shots: work});
    // The warning box over the window, in the colours of the desktop's
    // boxes, instead of the title.
    await waitForInk(page, AREA.warning, INK.boxFace, 0.5, 10000);
    await page.screenshot({path: join(work, 'write-warning.png')});
    assert.equal(await inkFraction(page, AREA.infoCaption, INK.blue), 0);
    await page.keyboard.press('Escape');
    await waitForTitle(page, 30000);
    await page.keyboard.press('z');
    await waitForSelection(page);
  });
});

describe('offline', () => {
  const browser = new Browser();
  after(() => browser.dispose());

  test('once loaded, the page plays without a network', async () => {
    await browser.start();
    const page = await browser.open(site.url);
    await waitForTitle(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller ||
                                     navigator.serviceWorker.ready.then(() => true),
                               null, {timeout: 20000});
    await page.evaluate(() => navigator.serviceWorker.ready);
    await browser.context.setOffline(true);
    await page.reload();
    await waitForRun(page);
    await waitForTitle(page);
    await page.keyboard.press('z');
    await waitForSelection(page);
    await page.keyboard.press('x');
    await waitForInk(page, AREA.levelMessage, INK.red, 0.02);
    await page.screenshot({path: join(work, 'offline-play.png')});
  });
});

export {work};
