// The page under test: served on 127.0.0.1 from the built site, opened in
// Debian's Chromium through Playwright, and read back from its canvas.
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';

import {chromium} from 'playwright-core';

import {serve} from '../serve.mjs';

export const SITE = resolve(process.env.PELMORA_SITE || 'build-web/site');
export const HOST_BUILD = resolve(process.env.PELMORA_HOST_BUILD || 'build');
export const GOLDEN = resolve(new URL('../../golden', import.meta.url).pathname);
export const WIDTH = 632, HEIGHT = 408;

// Places on the window, in its own pixels.
export const AREA = {
  leftView: [8, 8, 304, 304],
  rightView: [320, 8, 304, 304],
  infoCaption: [223, 334, 180, 52],      // the title's caption, blue
  selectionCaption: [240, 348, 145, 25], // 対戦相手は？, blue
  levelMessage: [212, 140, 209, 85],     // red
  gameOver: [202, 165, 230, 29],         // GAME OVER, red
  nameBox: [208, 164, 180, 25],          // あなたの名前は？, blue
  board: [320, 8, 304, 304],
  warning: [266, 190, 100, 20],       // the middle of a message box over the window
  leftButton: [430, 330, 80, 60],   // 始める, the left beat button in play
  rightButton: [535, 330, 80, 60],  // 終わる, the right one
};
export const INK = {
  blue: 'r < 26 && g < 26 && b > 229',
  red: 'r > 229 && g < 26 && b < 26',
  boxFace: 'r === 192 && g === 192 && b === 192',
};
const GAUGE_X = 395;
export const gaugeCell = (n) => [GAUGE_X, 334 + 9 * (6 - n)];

const LAUNCH = {
  executablePath: process.env.PELMORA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync',
         // A background tab's timers are slowed; the game's must not be.
         '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
};

export async function startServer() {
  const server = await serve(SITE);
  return {server, url: `http://127.0.0.1:${server.address().port}/`};
}

// A browser with a profile of its own (kept across restarts until
// dispose()), or a fresh one.
export class Browser {
  constructor(options = {}) {
    this.options = options;
    this.profile = mkdtempSync(join(tmpdir(), 'pelmora-web-'));
  }

  async start() {
    this.context = await chromium.launchPersistentContext(this.profile, {
      ...LAUNCH, viewport: {width: 1300, height: 900}, ...this.options});
    this.errors = [];
    return this.context;
  }

  async open(url) {
    const page = this.context.pages()[0] || await this.context.newPage();
    page.on('pageerror', (e) => this.errors.push(e.message));
    await page.goto(url);
    await waitForRun(page);
    return page;
  }

  async stop() {
    if (this.context) await this.context.close();
    this.context = null;
  }

  async dispose() {
    await this.stop();
    rmSync(this.profile, {recursive: true, force: true});
  }
}

export async function waitForRun(page, timeout = 30000) {
  await page.waitForFunction(() => window.Module && Module.calledRun && Module.canvas.width > 0,
                             null, {timeout});
}

// The canvas as RGB bytes, WIDTH x HEIGHT.
export async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const c = Module.canvas;
    const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 4) {
      text += String.fromCharCode(pixels[i], pixels[i + 1], pixels[i + 2]);
    }
    return {width: c.width, height: c.height, text};
  });
  return {width: data.width, height: data.height, rgb: Buffer.from(data.text, 'latin1')};
}

// The share of an area's pixels whose colour passes `test` (an expression
// of r, g, b), read in the page.
export async function inkFraction(page, area, test) {
  return page.evaluate(([[x, y, w, h], test]) => {
    const pass = new Function('r', 'g', 'b', `return ${test};`);
    const d = Module.canvas.getContext('2d').getImageData(x, y, w, h).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (pass(d[i], d[i + 1], d[i + 2])) ++n;
    return n / (w * h);
  }, [area, test]);
}

export async function waitForInk(page, area, test, least, timeout = 30000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const f = await inkFraction(page, area, test);
    if (f >= least) return f;
    if (Date.now() > deadline) {
      throw new Error(`ink ${test} in ${area} stayed at ${f}, not ${least}, for ${timeout} ms`);
    }
    await page.waitForTimeout(50);
  }
}

export const waitForTitle = (page, timeout) =>
  waitForInk(page, AREA.infoCaption, INK.blue, 0.03, timeout);
export const waitForSelection = (page, timeout) =>
  waitForInk(page, AREA.selectionCaption, INK.blue, 0.03, timeout);

// Where two pictures of the same size differ: the count and the first place.
export function difference(a, b, area = [0, 0, a.width, a.height]) {
  if (a.width !== b.width || a.height !== b.height) {
    return {count: Infinity, first: `sizes ${a.width}x${a.height} and ${b.width}x${b.height}`};
  }
  const [ax, ay, aw, ah] = area;
  let count = 0, first = null;
  for (let y = ay; y < ay + ah; ++y) {
    for (let x = ax; x < ax + aw; ++x) {
      const i = (y * a.width + x) * 3;
      if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
        if (!first) first = `(${x},${y})`;
        ++count;
      }
    }
  }
  return {count, first};
}

// A file from this side given to the page's picker, as a player picks one.
export async function pickFiles(page, files) {
  await page.setInputFiles('#file', files);
}

// A file in the player's storage, read through the game's file system.
export async function storedFile(page, path) {
  return page.evaluate((p) => {
    try {
      return Array.from(FS.readFile(p));
    } catch (e) {
      return null;
    }
  }, path);
}

export const PAIRS_FOLDER = '/home/web_user/.local/share/pelmora';
