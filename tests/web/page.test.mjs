// The game's page in Chromium, driven as a player would: keys, clicks, taps
// and files dropped on it, served on 127.0.0.1 from the built site.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  AREA, Browser, canvasPixels, difference, GOLDEN, HEIGHT, HOST_BUILD, INK, inkFraction,
  PAIRS_FOLDER, pickFiles, startServer, storedFile, waitForInk, waitForRun, waitForSelection,
  waitForTitle, WIDTH,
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

// Where the canvas shows the picture: at the largest whole factor that
// fits, centred (on black, in the browser's fullscreen).
function placeOf(shot) {
  const factor = Math.max(1, Math.floor(Math.min(shot.width / WIDTH, shot.height / HEIGHT)));
  return {factor, left: (shot.width - WIDTH * factor) >> 1,
          top: (shot.height - HEIGHT * factor) >> 1};
}

// The picture the canvas shows, in its own pixels.
function unscaled(shot, place = placeOf(shot)) {
  const rgb = Buffer.alloc(WIDTH * HEIGHT * 3);
  for (let y = 0; y < HEIGHT; ++y) {
    for (let x = 0; x < WIDTH; ++x) {
      const from =
          ((place.top + y * place.factor) * shot.width + place.left + x * place.factor) * 3;
      shot.rgb.copy(rgb, (y * WIDTH + x) * 3, from, from + 3);
    }
  }
  return {width: WIDTH, height: HEIGHT, rgb};
}

// The title's lower part, which its demonstration leaves still, is shown as
// the golden has it, at the whole factor the canvas holds and, filling the
// screen, on black: polled until it is or 5 s have passed.
async function showsTheTitle(page) {
  const golden = readPng(join(GOLDEN, 'window_title', 'expected.png'));
  const top = AREA.leftView[1] + AREA.leftView[3], still = [0, top, WIDTH, HEIGHT - top];
  let shown;
  for (let i = 0; i < 50 && (!shown || shown.wrong !== 0); ++i) {
    if (shown) await page.waitForTimeout(100);
    const shot = await canvasPixels(page);
    const place = placeOf(shot);
    let wrong = difference(unscaled(shot, place), golden, still).count;
    if (place.left > 0 && shot.rgb.readUIntBE(0, 3) !== 0) ++wrong;  // the border is black
    shown = {wrong, ...place};
  }
  return shown;
}

// Right-clicks the picture at (x, y) of its own pixels, wherever the canvas
// shows it, and reads the window menu that opens there (no parts when none
// does within a few seconds).
async function openMenuAt(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  const first = await canvasPixels(page);
  const place = placeOf(first);
  const css = box.width / first.width;
  // (x, y) of the picture in the page's coordinates.
  const at = (px, py) => [box.x + (place.left + px * place.factor) * css,
                          box.y + (place.top + py * place.factor) * css];
  await page.mouse.click(...at(x, y), {button: 'right'});
  let sections = [];
  for (let i = 0; i < 50 && sections.length < 2; ++i) {
    await page.waitForTimeout(50);
    sections = menuSections(unscaled(await canvasPixels(page), place), x, y);
  }
  return {sections, at};
}

// The window menu opened at (left, top) of the canvas, cut at its
// separators: where each part's items begin, how tall they are, and how
// many of their pixels are in black ink and in the disabled grey.
function menuSections(shot, left, top) {
  const at = (x, y) => shot.rgb.readUIntBE((y * shot.width + x) * 3, 3);
  const GREY = 0x808080, WHITE = 0xffffff, from = left + 4, to = left + 140;
  const count = (y, colour) => {
    let n = 0;
    for (let x = from; x < to; ++x) if (at(x, y) === colour) ++n;
    return n;
  };
  // A separator is a grey line over a white one across the menu; the items
  // begin below the menu's raised edge.
  const sections = [];
  let part = {top: top + 3, black: 0, grey: 0};
  for (let y = part.top; y < shot.height - 1; ++y) {
    if (count(y, GREY) > 0.9 * (to - from) && count(y + 1, WHITE) > 0.9 * (to - from)) {
      // The separator's line lies 3 pixels into its 8.
      part.height = y - 3 - part.top;
      sections.push(part);
      part = {top: y + 5, black: 0, grey: 0};
      ++y;
      continue;
    }
    if (count(y, 0xc0c0c0) === 0) break;  // below the menu
    part.black += count(y, 0);
    part.grey += count(y, GREY);
  }
  return sections;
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

  // A key tapped as a player taps it: down and up at once, nothing after.
  const tap = (key) => page.keyboard.press(key);
  const fullscreen = (on) => page.waitForFunction(
      (want) => (document.fullscreenElement === Module.canvas) === want, on, {timeout: 5000});

  const title = async (what) => {
    const shown = await showsTheTitle(page);
    assert.equal(shown.wrong, 0, `${what}: ${shown.wrong} pixels differ from the golden title`);
    return shown;
  };
  // The window menu opens where the pointer is, and closes again.
  const menuAtThePointer = async (what) => {
    const menu = await openMenuAt(page, 100, 100);
    assert.ok(menu.sections.length >= 2, `${what}: no window menu where the pointer is`);
    await page.keyboard.press('Escape');
  };

  for (const key of ['F11', 'Alt+Enter']) {
    test(`fills the screen through the browser's fullscreen at a quick ${key}, the picture at ` +
         'its whole factor, and leaves it at the next, the mouse following', async () => {
      await tap(key);
      await fullscreen(true);
      const shown = await title(`in fullscreen by ${key}`);
      await page.screenshot({path: join(work, `fullscreen-${key}.png`)});
      assert.equal(shown.factor, 2, 'a 1300x900 screen holds the picture twice its size');
      await menuAtThePointer('in fullscreen');
      await tap(key);
      await fullscreen(false);
      assert.equal((await title(`back in the page by ${key}`)).factor, 1);
      await menuAtThePointer('back in the page');
    });
  }

  test('follows the browser leaving its fullscreen by itself: the next quick F11 fills the ' +
       'screen again', async () => {
    await tap('F11');
    await fullscreen(true);
    // As the browser's own Esc does, which Playwright's keys do not reach.
    await page.evaluate(() => document.exitFullscreen());
    await fullscreen(false);
    await title('left by the browser');
    await menuAtThePointer('left by the browser');
    await tap('F11');
    await fullscreen(true);
    await title('in fullscreen again');
    await tap('F11');
    await fullscreen(false);
  });

  test('gives a right click to the game\'s window menu, not the browser\'s, where 最小化 is ' +
       'shown disabled and choosing it does nothing', async () => {
    const suppressed = page.evaluate(() => new Promise((done) => {
      window.addEventListener('contextmenu', (e) => done(e.defaultPrevented), {once: true});
    }));
    const {sections, at} = await openMenuAt(page, 100, 100);
    assert.equal(await suppressed, true);
    await page.screenshot({path: join(work, 'menu.png')});
    assert.ok(sections.length >= 2, `the window menu shows ${sections.length} parts`);
    // 元のサイズに戻す, 移動 and 最小化 come before the first separator, all
    // in the desktop's disabled grey; the game's own commands after it in
    // black.
    assert.equal(sections[0].black, 0, 'an item before the first separator is enabled');
    assert.ok(sections[0].grey > 0);
    assert.ok(sections[1].black > 0, 'the game\'s commands are not enabled');

    // A click on 最小化, the third item, chooses nothing: the menu stays open
    // with it under the pointer; Esc closes it, and the title plays on.
    const item = sections[0].height / 3;
    const row = [104, Math.round(sections[0].top + 2 * item) + 1, 60, Math.floor(item) - 2];
    await page.mouse.click(...at(130, sections[0].top + 2.5 * item));
    await page.waitForTimeout(300);
    assert.ok(await inkFraction(page, row, 'r === 0 && g === 0 && b === 128') > 0.5,
              'the menu closed, or 最小化 is not under the pointer');
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    assert.equal(await inkFraction(page, row, INK.boxFace), 0, 'the menu stayed');
    await title('after the menu');
    assert.deepEqual(browser.errors, []);
  });
});

describe('a fullscreen the browser refuses', () => {
  // As in a page embedded where it may not fill the screen.
  const browser = new Browser();
  after(() => browser.dispose());

  test('leaves the game in the page as it was, and the next F11 asks again', async () => {
    const context = await browser.start();
    await context.addInitScript(() => {
      window.fullscreenAsked = 0;
      Element.prototype.requestFullscreen = function() {
        ++window.fullscreenAsked;
        setTimeout(() => document.dispatchEvent(new Event('fullscreenerror')));
        const refused = Promise.reject(new TypeError('fullscreen is not allowed'));
        refused.catch(() => {});
        return refused;
      };
    });
    const page = await browser.open(site.url);
    await waitForTitle(page);
    const asked = (n) => page.waitForFunction((want) => window.fullscreenAsked === want, n,
                                              {timeout: 5000});
    await page.keyboard.press('F11');
    await asked(1);
    await page.waitForTimeout(500);
    const shown = await showsTheTitle(page);
    assert.equal(shown.wrong, 0, `${shown.wrong} pixels differ from the golden title`);
    assert.equal(shown.factor, 1, 'the canvas kept the size made ready for the fullscreen');
    await page.keyboard.press('F11');
    await asked(2);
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
