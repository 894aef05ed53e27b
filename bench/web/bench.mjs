// The page in Chromium on 127.0.0.1: its download, how soon the title
// shows, how fast a key is answered and sounds, and the CPU it takes; then
// the tempo benchmark's page (bench_web): how late the loop runs the tempo
// tick at each tempo, and the page's CPU in level-3 play.
// Usage: node bench/web/bench.mjs SITE_DIR HOST_BUILD [runs] [ticks per tempo]
// The tempo benchmark's page is BENCH_PAGE_DIR/bench.html, beside the site
// (SITE_DIR/../bench-page) unless PELMORA_BENCH_PAGE names its folder.
import {readdirSync, readFileSync, statSync} from 'node:fs';
import {serve} from '../../tests/web/serve.mjs';
import {join} from 'node:path';
import {brotliCompressSync, gzipSync} from 'node:zlib';

process.env.PELMORA_SITE = process.argv[2] || 'build-web/site';
process.env.PELMORA_HOST_BUILD = process.argv[3] || 'build';
const runs = Number(process.argv[4] || 7);
const ticks = Number(process.argv[5] || 1000);
const benchPage = process.env.PELMORA_BENCH_PAGE || join(process.argv[2] || 'build-web/site', '..',
                                                         'bench-page');
const {Browser, SITE, startServer, waitForTitle} =
    await import('../../tests/web/lib/page.mjs');
const {playToTopTen} = await import('../../tests/web/lib/play.mjs');

const quantile = (values, q) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN;
};
const ms = (v) => `${v.toFixed(2)} ms`;
const summary = (values) =>
  `p50 ${ms(quantile(values, 0.5))}  p99 ${ms(quantile(values, 0.99))}  ` +
  `max ${ms(Math.max(...values))}  (${values.length})`;

// --- What the page downloads ---
function files(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}
let raw = 0, gzip = 0, brotli = 0;
for (const f of files(SITE)) {
  const bytes = readFileSync(f);
  raw += bytes.length;
  gzip += gzipSync(bytes, {level: 9}).length;
  brotli += brotliCompressSync(bytes).length;
}
const mib = (n) => `${(n / 1048576).toFixed(2)} MiB`;
console.log(`site: ${mib(raw)} raw, ${mib(gzip)} gzip -9, ${mib(brotli)} brotli`);

// --- In the page: the first title frame, what each frame drew, and the
// sound the audio callback gives ---
const hooks = () => {
  const seen = window.pelmoraBench = {titleAt: null, puts: [], steps: [], keys: [], sounds: []};
  let gauge = '';
  const original = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(image, ...rest) {
    original.call(this, image, ...rest);
    const now = performance.now();
    // SDL puts the whole surface: read back the places that tell.
    if (seen.titleAt === null) {
      const d = this.getImageData(223, 334, 180, 52).data;
      let blue = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] < 26 && d[i + 1] < 26 && d[i + 2] > 229) ++blue;
      if (blue / (180 * 52) >= 0.03) seen.titleAt = now;
    }
    if (!seen.recording) return;
    seen.puts.push(now);
    // The tempo gauge's cells (x 395, a cell each 9 pixels up): each tick
    // steps it.
    let cells = '';
    for (let n = 0; n < 7; ++n) {
      const d = this.getImageData(395, 334 + 9 * (6 - n), 1, 1).data;
      cells += d[0] === 0x99 && d[1] === 0x99 && d[2] === 0x99 ? '.' : '#';
    }
    if (cells !== gauge && cells !== '.......') seen.steps.push(now);
    gauge = cells;
  };
  window.addEventListener('keydown', (e) => {
    // The beat buttons' keys once the game plays: each is a press.
    if (seen.recording && seen.steps.length > 0 && (e.key === 'z' || e.key === 'x')) {
      seen.keys.push(e.timeStamp);
    }
  }, true);
  // SDL's audio callback fills a ScriptProcessorNode's buffer on the main
  // thread: the first block that is not silence after a key is its sound.
  const create = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function(...args) {
    const node = create.apply(this, args);
    let handler = null;
    Object.defineProperty(node, 'onaudioprocess', {
      get: () => handler,
      set: (fn) => {
        handler = fn;
        node.addEventListener('audioprocess', (e) => {
          const now = performance.now();
          fn(e);
          if (!seen.recording) return;
          const out = e.outputBuffer.getChannelData(0);
          for (let i = 0; i < out.length; ++i) {
            if (out[i] !== 0) {
              seen.sounds.push(now);
              return;
            }
          }
        });
      },
    });
    return node;
  };
};

// The time the page's main thread spent in tasks so far, in seconds, read
// through the browser's own performance counters.
async function taskTime(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  return async () => {
    const {metrics} = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value])).TaskDuration;
  };
}

const site = await startServer();

// --- Navigation to the title's first frame: cold (a new profile) and warm
// (the same profile again, files from the service worker's cache) ---
const cold = [], warm = [];
for (let i = 0; i < runs; ++i) {
  const browser = new Browser();
  const context = await browser.start();
  await context.addInitScript(hooks);
  for (const into of [cold, warm]) {
    const page = await browser.open(site.url);
    await waitForTitle(page);
    await page.waitForFunction(() => pelmoraBench.titleAt !== null);
    into.push(await page.evaluate(() => pelmoraBench.titleAt));
    await page.evaluate(() => navigator.serviceWorker.ready);
    if (into === cold) await page.goto('about:blank');
  }
  await browser.dispose();
}
console.log(`navigation to the title's first frame, cold: ${summary(cold)}`);
console.log(`navigation to the title's first frame, warm: ${summary(warm)}`);

// --- CPU on the title, then a game played with real key presses
// (Playwright's, through the browser's input): each key's frame and sound,
// and the gauge's steps on the canvas ---
const browser = new Browser();
const context = await browser.start();
await context.addInitScript(hooks);
const page = await browser.open(site.url);
await waitForTitle(page);
const busy = await taskTime(context, page);
const cpuOver = async (seconds) => {
  const t0 = Date.now(), b0 = await busy();
  await page.waitForTimeout(seconds * 1000);
  return (await busy() - b0) / ((Date.now() - t0) / 1000);
};
console.log(`CPU of the page on the title: ${(100 * await cpuOver(10)).toFixed(1)} % of a core`);

await page.evaluate(() => { pelmoraBench.recording = true; });
let played = null;
const playing = playToTopTen(page).then((r) => { played = r; });
// Halfway into the game: the CPU while it plays.
await page.waitForTimeout(60000);
const cpuPlay = await cpuOver(20);
await playing;
const seen = await page.evaluate(() => pelmoraBench);
// The hand's watcher reads the canvas every 2 ms in the page: its cost counts here.
console.log(`CPU of the page in play (level 1, real keys, the watcher reading the canvas ` +
            `every 2 ms included): ${(100 * cpuPlay).toFixed(1)} % of a core`);
await browser.dispose();
site.server.close();

// Each press's answer: the first frame drawn after it, and the first block
// of sound after it (a block is 256 frames, 5.8 ms at 44.1 kHz, filled
// ahead). The last press, the wrong one, ends the game without a sound; a
// sound that comes only after the next press is not this press's.
const after = (list, t) => list.find((v) => v >= t);
const handled = [], sounded = [];
let silent = 0;
const presses = seen.keys.slice(0, -1);
presses.forEach((k, i) => {
  const next = i + 1 < seen.keys.length ? seen.keys[i + 1] : Infinity;
  const frame = after(seen.puts, k), sound = after(seen.sounds, k);
  if (frame !== undefined) handled.push(frame - k);
  if (sound !== undefined && sound < next) sounded.push(sound - k);
  else ++silent;
});
// The tempo tick: each starts its interval again from its own call, so a
// step's lateness is its interval less the tempo's (level 1: 160 ms). The
// pauses of a bar without a step (the level message) are left out.
const kTempo = 160;
const late = [];
for (let i = 1; i < seen.steps.length; ++i) {
  const gap = seen.steps[i] - seen.steps[i - 1];
  if (gap < 2 * kTempo) late.push(gap - kTempo);
}
console.log(`tempo tick at ${kTempo} ms (level 1), the gap between the canvas's gauge steps less ` +
            `${kTempo} ms: ${summary(late)}`);
console.log(`beat key (real press) to its frame drawn: ${summary(handled)}`);
console.log(`beat key (real press) to the first block of its sound in the audio callback: ` +
            `${summary(sounded)}${silent ? `; ${silent} without a sound before the next press` : ''}`);
console.log(`(${played ? played.pressed : 0} presses in one game)`);

// --- The tempo benchmark's page: the real game in the page, its tempo
// held on each tempo in turn; it prints its figures, and marks level-3
// play, over which the page's CPU is taken ---
console.log(`== the tempo benchmark's page (${ticks} ticks per tempo)`);
const benchServer = await serve(benchPage);
const benchBrowser = new Browser();
const benchContext = await benchBrowser.start();
const benchTab = benchContext.pages()[0] || await benchContext.newPage();
const benchBusy = await taskTime(benchContext, benchTab);
let cpuStart = null, cpuTop = null, failed = null;
// The lines in the order printed, each handled once the one before was.
let lines = Promise.resolve();
const finished = new Promise((done) => {
  benchTab.on('console', (message) => {
    lines = lines.then(() => line(message, done));
  });
  benchTab.on('pageerror', (e) => { failed = e.message; done(); });
  // Far more than the ticks take, with the way to level 3 and its pauses.
  setTimeout(() => {
    failed = failed || 'bench_web: failed: no end in time';
    done();
  }, ticks * 420 * 3 + 900000).unref();
});
async function line(message, done) {
  const text = message.text();
  if (/^== level-3 play begins/.test(text)) {
    cpuStart = {busy: await benchBusy(), at: Date.now()};
    return;
  }
  if (/^== level-3 play ends/.test(text)) {
    const b = await benchBusy();
    cpuTop = (b - cpuStart.busy) / ((Date.now() - cpuStart.at) / 1000);
    return;
  }
  if (/^== done/.test(text)) return done();
  if (/^bench_web: failed/.test(text)) failed = text;
  if (message.type() === 'log') console.log(text);
  if (failed) done();
}
await benchTab.goto(`http://127.0.0.1:${benchServer.address().port}/bench.html?ticks=${ticks}`);
// Sound starts only after a gesture: a click beside the canvas.
await benchTab.click('#bar', {position: {x: 5, y: 5}});
await finished;
await benchBrowser.dispose();
benchServer.close();
if (failed) {
  console.error(failed);
  process.exit(1);
}
console.log(`CPU of the page in level-3 play at 50 ms (the program's own hand): ` +
            `${(100 * cpuTop).toFixed(1)} % of a core`);
