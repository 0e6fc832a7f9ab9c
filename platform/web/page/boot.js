// The page's start: fetches the game's files with a progress bar, starts the game, and says so with
// a button to try again when anything fails to load, so that a failed load never stays black.
// Once the game shows, a service worker keeps the page's files for play without the network.
// The files are named as they are called here; the build's file list in the page (#files) gives
// each one's served, versioned name and size.
"use strict";

const SwarmBoot = (() => {
  const list = JSON.parse(document.getElementById("files").textContent);
  const files = list.files || {};
  const url = (name) => files[name]?.url ?? name;
  const loading = document.getElementById("loading");
  const bar = document.getElementById("progress-done");
  const says = document.getElementById("loading-says");
  const failed = document.getElementById("load-failed");
  const kFetched = ["spider-swarm.wasm", "spider-swarm.data", "spider-swarm.js", "DejaVuSans.woff2", "DejaVuSans-Bold.woff2"];
  const total = kFetched.reduce((sum, name) => sum + (files[name]?.bytes ?? 0), 0);
  let received = 0;
  let failure = null;

  function fail(why) {
    if (failure !== null) return;
    failure = String(why);
    console.warn("the game could not load: " + failure);
    loading.hidden = true;
    failed.hidden = false;
    document.getElementById("retry").focus();
  }

  function showProgress() {
    const share = total ? Math.min(1, received / total) : 0;
    bar.style.width = `${(share * 100).toFixed(1)}%`;
    loading.setAttribute("aria-valuenow", String(Math.floor(share * 100)));
    says.textContent = share < 1 ? `Loading… ${Math.floor(share * 100)}%` : "Starting…";
  }

  // A response whose body counts towards the bar as it arrives; a missing file is a failure.
  async function fetched(name) {
    const response = await fetch(url(name));
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    if (!response.body) return response;
    const reader = response.body.getReader();
    const counted = new ReadableStream({
      async pull(controller) {
        const {done, value} = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        received += value.byteLength;
        showProgress();
        controller.enqueue(value);
      },
      cancel: (reason) => reader.cancel(reason),
    });
    return new Response(counted, {headers: {"Content-Type": response.headers.get("Content-Type") || ""}});
  }
  const bytes = (name) => fetched(name).then((r) => r.arrayBuffer());

  const wasm = fetched("spider-swarm.wasm");
  const data = bytes("spider-swarm.data");
  const script = fetched("spider-swarm.js").then((r) => r.text());
  const fonts = [["DejaVuSans.woff2", "normal"], ["DejaVuSans-Bold.woff2", "bold"]].map(([name, weight]) => [bytes(name), weight]);
  for (const download of [wasm, data, script, ...fonts.map(([b]) => b)]) download.catch(fail);
  showProgress();
  SwarmPage.loadFonts(fonts);
  data.then((buffer) => SwarmPage.decodePictures(buffer, list.pictures || {}), () => {});

  let dataBytes = null;
  Object.assign(Module, {
    locateFile: (path) => url(path),
    getPreloadedPackage: () => dataBytes,
    // Compiled while it downloads, where the browser can.
    instantiateWasm(imports, done) {
      wasm.then((response) => WebAssembly.instantiateStreaming && response.headers.get("Content-Type") === "application/wasm"
        ? WebAssembly.instantiateStreaming(response, imports)
        : response.arrayBuffer().then((b) => WebAssembly.instantiate(b, imports)))
        .then((result) => done(result.instance), fail);
      return {};
    },
    onAbort: (what) => fail(what),
  });

  // The game's script wants its data at hand when it runs.
  Promise.all([script, data]).then(([code, buffer]) => {
    dataBytes = buffer;
    const element = document.createElement("script");
    element.textContent = code;
    document.body.appendChild(element);
  }, () => {});

  // Until the first frame shows, an error anywhere is the load's.
  const failedToStart = (e) => fail(e.message || e.reason || "the game did not start");
  window.addEventListener("error", failedToStart);
  window.addEventListener("unhandledrejection", failedToStart);
  (function waitForFirstFrame() {
    if (failure !== null) return;
    if (SwarmPage.firstFrameAt() === null) {
      requestAnimationFrame(waitForFirstFrame);
      return;
    }
    loading.hidden = true;
    window.removeEventListener("error", failedToStart);
    window.removeEventListener("unhandledrejection", failedToStart);
    keepForOffline();
  })();

  // Registered once the game runs, so that its copies of the files (from the browser's cache) do
  // not compete with the first load on a slow link.
  function keepForOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("no offline play: " + e));
  }

  return {
    glyphs: list.glyphs || "",
    build: list.build || "",
    failure: () => failure,
  };
})();
