// The page around the game: the canvas, fingers, sound, visibility and stored preferences. The
// game (spider-swarm.js, loaded after this) reads what happened here once per frame through the
// functions of SwarmPage and hands back what to draw and play.
"use strict";

const SwarmPage = (() => {
  const kPrefsFolder = "/prefs";
  const kStoragePrefix = "spider-swarm:";
  const kMouseFinger = 0;
  // Four numbers an event: kind (0 down, 1 move, 2 up, 3 cancel), finger, x, y in canvas pixels.
  const kDown = 0, kMove = 1, kUp = 2, kCancel = 3;

  const canvas = document.getElementById("game");
  const overlay = document.getElementById("tap-to-start");
  const events = [];
  const fingers = new Map();  // the browser's touch identifier -> the game's finger
  let mouseDown = false;
  let firstFrameAt = null;

  // ---- The canvas: the whole page, at the display's own pixels ----
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(window.innerWidth * ratio));
    const height = Math.max(1, Math.round(window.innerHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
  }
  window.addEventListener("resize", fitCanvas);
  window.addEventListener("orientationchange", fitCanvas);
  fitCanvas();

  function canvasPoint(clientX, clientY) {
    const rect = canvas.getBoundingClientRect();
    return [(clientX - rect.left) * canvas.width / rect.width, (clientY - rect.top) * canvas.height / rect.height];
  }

  // ---- Fingers: every touch, and the mouse as finger 0 ----
  function freeFinger() {
    const used = new Set(fingers.values());
    let id = 1;
    while (used.has(id)) ++id;
    return id;
  }
  function push(kind, finger, point) { events.push(kind, finger, point[0], point[1]); }

  function onTouch(e) {
    e.preventDefault();
    unlockSound();
    for (const t of e.changedTouches) {
      const point = canvasPoint(t.clientX, t.clientY);
      if (e.type === "touchstart") {
        const id = freeFinger();
        fingers.set(t.identifier, id);
        push(kDown, id, point);
        continue;
      }
      const id = fingers.get(t.identifier);
      if (id === undefined) continue;
      if (e.type === "touchmove") {
        push(kMove, id, point);
      } else {
        push(e.type === "touchend" ? kUp : kCancel, id, point);
        fingers.delete(t.identifier);
      }
    }
  }
  for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"])
    canvas.addEventListener(type, onTouch, {passive: false});

  // Touches also make mouse events in some browsers; those are left to the touch handlers.
  canvas.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || e.sourceCapabilities?.firesTouchEvents) return;
    unlockSound();
    mouseDown = true;
    push(kDown, kMouseFinger, canvasPoint(e.clientX, e.clientY));
  });
  window.addEventListener("mousemove", (e) => {
    if (mouseDown) push(kMove, kMouseFinger, canvasPoint(e.clientX, e.clientY));
  });
  window.addEventListener("mouseup", (e) => {
    if (!mouseDown || e.button !== 0) return;
    mouseDown = false;
    push(kUp, kMouseFinger, canvasPoint(e.clientX, e.clientY));
  });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // Fingers down when the page goes to the background are lost to it.
  function cancelFingers() {
    for (const id of fingers.values()) push(kCancel, id, [0, 0]);
    fingers.clear();
    if (mouseDown) push(kCancel, kMouseFinger, [0, 0]);
    mouseDown = false;
  }

  // ---- Back: the browser's back button goes back in the game, as a phone's Back key does ----
  let backPresses = 0;
  history.replaceState({swarm: "base"}, "");
  history.pushState({swarm: "game"}, "");
  window.addEventListener("popstate", () => {
    ++backPresses;
    history.pushState({swarm: "game"}, "");
  });
  window.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !e.repeat) ++backPresses;
  });

  // ---- Sound: Web Audio, which a browser lets play once the player has touched the page ----
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  const audio = AudioContextClass ? new AudioContextClass() : null;
  const clips = new Map();   // name -> AudioBuffer
  const voices = new Map();  // voice -> {source, gain, music}
  const buses = audio ? {music: audio.createGain(), effects: audio.createGain()} : null;
  if (buses) {
    buses.music.connect(audio.destination);
    buses.effects.connect(audio.destination);
  }
  let soundUnlocked = !audio || audio.state === "running";
  let held = false;  // paused by the game, or the page hidden

  function unlockSound() {
    if (overlay) overlay.hidden = true;
    if (!audio || soundUnlocked) return;
    soundUnlocked = true;
    if (!held) audio.resume();
  }
  if (overlay) {
    overlay.hidden = soundUnlocked;
    overlay.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      unlockSound();
    });
  }

  function setHeld(now) {
    held = now;
    if (!audio || !soundUnlocked) return;
    if (held) audio.suspend();
    else audio.resume();
  }

  // ---- Visibility: a hidden page is a game in the background ----
  let visible = document.visibilityState !== "hidden";
  document.addEventListener("visibilitychange", () => {
    visible = document.visibilityState !== "hidden";
    if (!visible) {
      cancelFingers();
      keepPrefs();
    }
  });
  window.addEventListener("pagehide", () => keepPrefs());

  // ---- Preferences: the files of the game's preferences folder, one storage entry each ----
  let storage = null;
  try {
    storage = window.localStorage;
  } catch (e) {
    storage = null;  // storage switched off: the game keeps its preferences for this visit only
  }
  const kept = new Map();  // file -> modification time as last copied

  function loadPrefs(FS) {
    FS.mkdir(kPrefsFolder);
    if (!storage) return;
    for (let i = 0; i < storage.length; ++i) {
      const key = storage.key(i);
      if (!key || !key.startsWith(kStoragePrefix)) continue;
      const name = key.slice(kStoragePrefix.length);
      // Only plain names: a stored entry never reaches outside the folder.
      if (!/^[A-Za-z0-9._-]+$/.test(name) || name === "." || name === "..") continue;
      const path = kPrefsFolder + "/" + name;
      FS.writeFile(path, storage.getItem(key) ?? "");
      kept.set(name, FS.stat(path).mtime.getTime());
    }
  }

  let fs = null;
  function keepPrefs() {
    if (!fs || !storage) return;
    const present = new Set();
    for (const name of fs.readdir(kPrefsFolder)) {
      if (name === "." || name === "..") continue;
      const path = kPrefsFolder + "/" + name;
      const stat = fs.stat(path);
      if (!fs.isFile(stat.mode)) continue;
      present.add(name);
      const time = stat.mtime.getTime();
      if (kept.get(name) === time) continue;
      try {
        storage.setItem(kStoragePrefix + name, fs.readFile(path, {encoding: "utf8"}));
        kept.set(name, time);
      } catch (e) {
        // Storage full: the values stay in this visit's memory, as with a folder that cannot be written.
      }
    }
    for (const name of [...kept.keys()])
      if (!present.has(name)) {
        storage.removeItem(kStoragePrefix + name);
        kept.delete(name);
      }
  }

  return {
    prefsFolder: kPrefsFolder,
    canvas,
    attach(module) {
      fs = module.FS;
      loadPrefs(module.FS);
    },
    // Copies the events since the last call into `heap` at `offset` (floats), at most `capacity`
    // events; returns how many.
    takeEvents(heap, offset, capacity) {
      const count = Math.min(capacity, events.length / 4);
      for (let i = 0; i < count * 4; ++i) heap[offset + i] = events[i];
      events.splice(0, count * 4);
      return count;
    },
    takeBackPresses() {
      const n = backPresses;
      backPresses = 0;
      return n;
    },
    visible: () => visible,
    fitCanvas,
    frameShown() {
      if (firstFrameAt === null) firstFrameAt = performance.now();
      keepPrefs();
    },
    firstFrameAt: () => firstFrameAt,
    vibrate(ms) {
      return typeof navigator.vibrate === "function" && navigator.vibrate(ms);
    },
    // Sound, for the game's audio output.
    sound: {
      available: () => audio !== null,
      addClip(name, samples, rate, channels) {
        if (!audio) return;
        const frames = samples.length / channels;
        const buffer = audio.createBuffer(channels, Math.max(1, frames), rate);
        for (let c = 0; c < channels; ++c) {
          const data = buffer.getChannelData(c);
          for (let i = 0; i < frames; ++i) data[i] = samples[i * channels + c];
        }
        clips.set(name, buffer);
      },
      hasClip: (name) => clips.has(name),
      start(voice, name, loop, volume, music) {
        const buffer = clips.get(name);
        if (!audio || !buffer) return;
        const source = audio.createBufferSource();
        source.buffer = buffer;
        source.loop = loop;
        const gain = audio.createGain();
        gain.gain.value = volume;
        source.connect(gain).connect(music ? buses.music : buses.effects);
        source.onended = () => {
          if (voices.get(voice)?.source === source) voices.delete(voice);
        };
        voices.set(voice, {source, gain});
        source.start();
      },
      stop(voice) {
        const v = voices.get(voice);
        if (!v) return;
        voices.delete(voice);
        v.source.onended = null;
        try {
          v.source.stop();
        } catch (e) {
          // Already ended.
        }
      },
      endLoop(voice) {
        const v = voices.get(voice);
        if (v) v.source.loop = false;
      },
      setMix(music, effects, muted) {
        if (!buses) return;
        buses.music.gain.value = muted ? 0 : music;
        buses.effects.gain.value = muted ? 0 : effects;
      },
      setHeld,
    },
  };
})();

var Module = {
  canvas: SwarmPage.canvas,
  preRun: [() => SwarmPage.attach(Module)],
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};
