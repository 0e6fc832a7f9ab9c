// Keeps the page's files for play without the network. The build writes its name and its file
// list here; every file but the page itself carries its content's hash in its name, so a kept copy
// is good for ever and a new build, whose list differs, brings a new worker with a new cache.
"use strict";

const kBuild = "";
const kFiles = [];
const kCache = "spider-swarm-" + kBuild;
const kPage = new URL("./", self.registration.scope).href;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // The versioned files come from the browser's cache the first visit filled; the page and the
    // manifest are asked for again.
    const unversioned = {"index.html": kPage, "manifest.webmanifest": "manifest.webmanifest"};
    // What the page runs on; not the PNG icons, which only installing wants.
    await cache.addAll(kFiles.filter((f) => !(f in unversioned) && !f.endsWith(".png")));
    for (const at of Object.values(unversioned)) {
      const response = await fetch(at, {cache: "no-cache"});
      if (!response.ok) throw new Error(`${at}: ${response.status}`);
      await cache.put(at, response);
    }
    // The open page has every file it needs already: the new build takes over at once.
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== kCache && name.startsWith("spider-swarm-")) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    // The page from the network while there is one, so that a new build shows as soon as it is
    // served; else the one kept, whatever the address asks of the game.
    event.respondWith(fetch(request).catch(async () => (await caches.match(kPage, {cacheName: kCache})) || Response.error()));
    return;
  }
  event.respondWith((async () => (await caches.match(request, {cacheName: kCache})) || fetch(request))());
});
