// The web build in a real browser: Debian's Chromium, driven through playwright-core, as a phone
// with touch. It plays a seeded game with a real tap on a sleeping spider, checks that the high
// scores outlive a reload, checks that the page's game is the native game frame for frame (same
// seed, same taps, same state hash), and saves screenshots.
// Usage: node tools/web/page_test.mjs PAGE_DIR NATIVE_EXECUTABLE SCREENSHOT_DIR
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import readline from "node:readline";
import { chromium } from "playwright-core";

const [pageDir, nativeExecutable, screenshotDir] = process.argv.slice(2);
if (!pageDir || !nativeExecutable || !screenshotDir) {
  console.error("usage: node page_test.mjs PAGE_DIR NATIVE_EXECUTABLE SCREENSHOT_DIR");
  process.exit(2);
}
mkdirSync(screenshotDir, { recursive: true });
const kSeed = 7;
const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) ++failures;
}

// ---- The page, served as a static server would ----
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".svg": "image/svg+xml",
                ".webmanifest": "application/manifest+json", ".ttf": "font/ttf", ".data": "application/octet-stream" };
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, "http://page").pathname));
  const file = join(pageDir, path.endsWith("/") ? path + "index.html" : path);
  if (!file.startsWith(normalize(pageDir)) || !existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream" });
  response.end(readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// ---- The native game, through its automation interface ----
// Both sides start from no preferences: what the first-play hints have shown changes the game.
const nativePrefs = mkdtempSync(join(tmpdir(), "swarm-page-test-"));
function startNative() {
  const child = spawn(nativeExecutable, ["--control", "--prefs", nativePrefs], { stdio: ["pipe", "pipe", "inherit"] });
  const replies = [];
  readline.createInterface({ input: child.stdout }).on("line", (line) => replies.shift()(JSON.parse(line)));
  return {
    send: (command) => new Promise((resolve) => {
      replies.push(resolve);
      child.stdin.write(JSON.stringify(command) + "\n");
    }),
    end: () => child.stdin.end(),
  };
}

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
try {
  const context = await browser.newContext(kPhone);
  const page = await context.newPage();
  page.on("pageerror", (e) => {
    console.log("page error: " + e.message);
    ++failures;
  });
  const control = (command) => page.evaluate((c) => SwarmPage.control(c), command);
  const shown = () => page.waitForFunction(() => SwarmPage.firstFrameAt() !== null, null, { timeout: 15000 });
  // The share of the world canvas's pixels that are not near black: the field shows.
  const worldShows = (p) => p.evaluate(() => {
    const copy = document.createElement("canvas");
    copy.width = SwarmPage.canvas.width;
    copy.height = SwarmPage.canvas.height;
    const c = copy.getContext("2d");
    c.drawImage(SwarmPage.canvas, 0, 0);
    const pixels = c.getImageData(0, 0, copy.width, copy.height).data;
    let lit = 0;
    for (let i = 0; i < pixels.length; i += 4) if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 60) ++lit;
    return lit / (pixels.length / 4);
  });

  // ---- A seeded game, played with the finger ----
  await page.goto(`${origin}/?seed=${kSeed}&scene=game`);
  await shown();
  const firstFrame = await page.evaluate(() => SwarmPage.firstFrameAt());
  console.log(`first frame ${firstFrame.toFixed(0)} ms after the page was asked for` +
              (firstFrame > 1000 ? " (slower than the second it should take)" : ""));
  await page.screenshot({ path: join(screenshotDir, "first-tap.png") });
  await page.touchscreen.tap(195, 422);  // the overlay that lets sound play
  await page.waitForFunction(() => SwarmPage.control({ cmd: "state" }).frame > 120);

  let killed = false;
  for (let attempt = 0; attempt < 20 && !killed; ++attempt) {
    const before = await control({ cmd: "state" });
    const sleeper = before.spiders.find((s) => s.isSleepOffset && !s.IsDestroy && s.screenX > 0);
    if (!sleeper) {
      await page.waitForTimeout(500);
      continue;
    }
    const at = await page.evaluate(([x, y]) => SwarmPage.toPage(x, y), [sleeper.screenX, sleeper.screenY]);
    await page.touchscreen.tap(at.x, at.y);
    await page.waitForTimeout(300);
    const after = await control({ cmd: "state" });
    const hit = after.spiders.find((s) => s.id === sleeper.id);
    killed = (hit === undefined || hit.touched) && after.inRow > before.inRow;
    if (killed) check(after.score >= before.score + 2, `a tap on a sleeping spider scores (${before.score.toFixed(1)} -> ${after.score.toFixed(1)})`);
  }
  check(killed, "a tap on a sleeping spider kills it");

  // Two fingers at once, on two sleepers: both are killed.
  const cdp = await context.newCDPSession(page);
  let bothKilled = false;
  for (let attempt = 0; attempt < 20 && !bothKilled; ++attempt) {
    const before = await control({ cmd: "state" });
    const sleepers = before.spiders.filter((s) => s.isSleepOffset && !s.IsDestroy && s.screenX > 0).slice(0, 2);
    if (sleepers.length < 2) {
      await page.waitForTimeout(500);
      continue;
    }
    const points = await Promise.all(sleepers.map((s, id) =>
      page.evaluate(([x, y]) => SwarmPage.toPage(x, y), [s.screenX, s.screenY]).then((p) => ({ ...p, id }))));
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.waitForTimeout(300);
    const after = await control({ cmd: "state" });
    bothKilled = sleepers.every((s) => {
      const now = after.spiders.find((t) => t.id === s.id);
      return now === undefined || now.touched;
    });
  }
  check(bothKilled, "two fingers at once kill two sleeping spiders");
  const litWithGl = await worldShows(page);
  check(litWithGl > 0.2, `the world shows through WebGL (${(litWithGl * 100).toFixed(0)}% of the pixels lit)`);
  const sound = await page.evaluate(() => SwarmPage.sound.state());
  check(sound.context === "running" && sound.clips > 0 && sound.started > 0,
        `the first tap lets the game's sounds play (${JSON.stringify(sound)})`);
  await page.evaluate(() => SwarmPage.takeDrawMs());
  await page.waitForTimeout(2000);
  console.log(`drawing a frame of the game takes ${(await page.evaluate(() => SwarmPage.takeDrawMs())).toFixed(2)} ms in the page`);
  await page.screenshot({ path: join(screenshotDir, "game.png") });

  // ---- A hidden page holds the game and its sound ----
  const setHidden = (hidden) => page.evaluate((h) => {
    if (h) Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    else delete document.visibilityState;
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  await page.waitForTimeout(300);
  const heldAt = (await control({ cmd: "state" })).frame;
  await page.waitForTimeout(500);
  const heldSound = (await page.evaluate(() => SwarmPage.sound.state())).context;
  const stillAt = (await control({ cmd: "state" })).frame;
  await setHidden(false);
  await page.waitForTimeout(500);
  const goesOn = (await control({ cmd: "state" })).frame;
  const backSound = (await page.evaluate(() => SwarmPage.sound.state())).context;
  check(stillAt === heldAt && heldSound === "suspended" && goesOn > stillAt && backSound === "running",
        `a hidden page holds the game and its sound (frames ${heldAt} -> ${stillAt}, then ${goesOn}; sound ${heldSound}, then ${backSound})`);

  // ---- Escape goes back: it pauses the game and resumes it ----
  await page.keyboard.press("Escape");
  await page.waitForTimeout(300);
  const paused = (await control({ cmd: "state" })).GameIsPaused;
  await page.keyboard.press("Escape");
  await page.waitForTimeout(300);
  const resumed = !(await control({ cmd: "state" })).GameIsPaused;
  check(paused && resumed, `Escape pauses the game and resumes it (${paused}, ${resumed})`);

  // ---- The high scores outlive a reload ----
  // The rest of the game at once: an untouched field is lost in a few minutes of game time.
  for (let i = 0; i < 40 && (await control({ cmd: "state" })).result === "running"; ++i)
    await control({ cmd: "step", frames: 600 });
  const ended = await control({ cmd: "state" });
  check(ended.result === "lost", `the game ends (${ended.result}, score ${ended.score.toFixed(0)})`);
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(screenshotDir, "game-over.png") });
  const stored = (await control({ cmd: "prefs" })).prefs?.HighScoreTable;
  await page.reload();
  await shown();
  const kept = (await control({ cmd: "prefs" })).prefs?.HighScoreTable;
  const top = typeof stored === "string" ? JSON.parse(stored).highScores?.[0]?.score : undefined;
  check(Math.abs(top - ended.score) <= 1 && kept === stored,
        `the high-score table is kept across a reload (${stored} -> ${kept}, score ${ended.score})`);
  await page.touchscreen.tap(195, 422);
  await control({ cmd: "load", scene: "highscores" });
  await control({ cmd: "step", frames: 60 });
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(screenshotDir, "high-scores.png") });
  const overflows = await page.evaluate(() => SwarmPage.takeTextOverflows());
  check(overflows === 0, `every text drawn so far fits its box (${overflows} did not)`);

  // ---- Damaged storage is set aside, as a damaged file is ----
  await page.evaluate(() => localStorage.setItem("spider-swarm:prefs.json", "{not json"));
  await page.reload();
  await shown();
  const afresh = (await control({ cmd: "prefs" })).prefs;
  await control({ cmd: "load", scene: "game" });
  await control({ cmd: "step", frames: 600 });
  const aside = await page.evaluate(() => localStorage.getItem("spider-swarm:prefs.json.unreadable-1"));
  check(Object.keys(afresh).length === 0 && aside === "{not json" && (await control({ cmd: "state" })).scene === "game",
        "damaged stored preferences are set aside and the game starts afresh");

  // ---- Without WebGL the world goes on a 2D canvas ----
  const plain = await (await browser.newContext(kPhone)).newPage();
  await plain.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind.startsWith("webgl") ? null : getContext.call(this, kind, ...rest);
    };
  });
  await plain.goto(`${origin}/?seed=${kSeed}&scene=game`);
  await plain.waitForFunction(() => SwarmPage.firstFrameAt() !== null, null, { timeout: 15000 });
  await plain.touchscreen.tap(195, 422);
  await plain.waitForTimeout(1000);
  const litIn2d = await worldShows(plain);
  check(litIn2d > 0.2, `the world shows on a 2D canvas where there is no WebGL (${(litIn2d * 100).toFixed(0)}% lit)`);
  await plain.screenshot({ path: join(screenshotDir, "game-2d-canvas.png") });

  // ---- The same game as natively, frame for frame ----
  const driven = await (await browser.newContext(kPhone)).newPage();
  await driven.goto(`${origin}/?control`);
  await driven.waitForFunction(() => SwarmPage.firstFrameAt() !== null, null, { timeout: 15000 });
  const native = startNative();
  const web = (command) => driven.evaluate((c) => SwarmPage.control(c), command);
  const both = (command) => Promise.all([native.send(command), web(command)]);
  await both({ cmd: "load", scene: "game", seed: kSeed });
  let diverged = null;
  let taps = 0;
  for (let round = 0; round < 40 && !diverged; ++round) {
    const [nativeState, webState] = await both({ cmd: "state" });
    if (nativeState.hash !== webState.hash) {
      diverged = `frame ${nativeState.frame}: native ${nativeState.hash}, page ${webState.hash}`;
      break;
    }
    // A tap on a sleeper now and then, the same on both sides, so kills and streaks are covered too.
    const sleeper = nativeState.spiders.find((s) => s.isSleepOffset && !s.IsDestroy);
    if (sleeper) {
      await both({ cmd: "touch", id: 1, phase: "began", x: sleeper.x, y: sleeper.y, space: "world" });
      await both({ cmd: "step" });
      await both({ cmd: "touch", id: 1, phase: "ended", x: sleeper.x, y: sleeper.y, space: "world" });
      ++taps;
    }
    await both({ cmd: "step", frames: 150 });
  }
  const [nativeEnd, webEnd] = await both({ cmd: "state" });
  check(!diverged && nativeEnd.hash === webEnd.hash,
        diverged ? `the page's game is the native one (diverged at ${diverged})`
                 : `the page's game is the native one: ${taps} taps, frame ${webEnd.frame}, hash ${webEnd.hash}, score ${webEnd.score.toFixed(1)}`);

  // The computer player's whole game, the beam, the blade and the power-ups in it, on both sides:
  // natively headless to its end, in the page for as many frames.
  const botPrefs = mkdtempSync(join(tmpdir(), "swarm-page-test-"));
  const headless = spawnSync(nativeExecutable, ["--headless", "--bot", "--seed", String(kSeed), "--prefs", botPrefs],
                             { encoding: "utf8" });
  rmSync(botPrefs, { recursive: true, force: true });
  const nativeGame = JSON.parse(headless.stdout.trim().split("\n").pop());
  const botPage = await (await browser.newContext(kPhone)).newPage();
  await botPage.goto(`${origin}/?control&bot&seed=${kSeed}`);
  await botPage.waitForFunction(() => SwarmPage.firstFrameAt() !== null, null, { timeout: 15000 });
  // A step runs at most 600 frames (app/Control.h), so the whole game goes in steps of that.
  await botPage.evaluate((frames) => {
    for (let done = 0; done < frames; done += 600) SwarmPage.control({ cmd: "step", frames: Math.min(600, frames - done) });
  }, nativeGame.frames);
  const pageGame = await botPage.evaluate(() => SwarmPage.control({ cmd: "state" }));
  const same = ["time", "score", "spiderCounter", "result"].every((k) => pageGame[k] === nativeGame[k]);
  check(same && pageGame.frame === nativeGame.frames,
        `the bot's game in the page is the native one: ${nativeGame.frames} frames, ${nativeGame.kills} kills, ` +
        `${nativeGame.result} at ${nativeGame.score.toFixed(1)} natively; in the page ${pageGame.result} at ` +
        `${pageGame.score.toFixed(1)} with ${pageGame.spiderCounter} spiders`);
  await botPage.screenshot({ path: join(screenshotDir, "bot-game-end.png") });

  // What a game frame costs, in the page and natively (the native one as built for this test):
  // the same seeded game left to itself until the field overflows, on each side in turn, so they
  // do not share the processor.
  const timed = async (send) => {
    await send({ cmd: "load", scene: "game", seed: kSeed });
    const start = performance.now();
    let frames = 0;
    while ((await send({ cmd: "state" })).result === "running" && frames < 20000) {
      await send({ cmd: "step", frames: 500 });
      frames += 500;
    }
    return (performance.now() - start) / frames;
  };
  const webFrame = await timed(web), nativeFrame = await timed(native.send);
  console.log(`a game frame (seed ${kSeed} left to itself until lost): ${webFrame.toFixed(3)} ms in the page, ` +
              `${nativeFrame.toFixed(3)} ms natively`);
  native.end();
  await driven.screenshot({ path: join(screenshotDir, "driven.png") });
} finally {
  await browser.close();
  server.close();
  rmSync(nativePrefs, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : "the page passed");
process.exit(failures ? 1 : 0);
