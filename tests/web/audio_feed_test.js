// The sound feed of the web page (web/audio_feed.js) under Node's test runner:
//   node --test tests/web/audio_feed_test.js
"use strict";
const { test, before } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");

// The feed is an ES module of the page's, beside no package.json that says so: it is
// imported from its text as a data: URL, which Node reads as an ES module. Out of an
// AudioWorklet it registers no processor.
let ByteFeed;
before(async () => {
  const source = fs.readFileSync(path.join(__dirname, "..", "..", "web", "audio_feed.js"));
  ({ ByteFeed } = await import("data:text/javascript;base64," + source.toString("base64")));
});

const TARGET = 900;
const BAND = 300;

// The device asks for `count` samples at one byte each; the levels back as bytes.
function pull(feed, count, step = 1) {
  const out = new Float32Array(count);
  feed.pull(out, step);
  return Array.from(out, (level) => Math.round(level * 128 + 128));
}

// Bytes 0, 1, 2, ... wrapping at 256, from `start`.
function ramp(start, count) {
  return Uint8Array.from({ length: count }, (_, i) => (start + i) & 0xff);
}

test("nothing plays until the fill reaches the target, then the bytes play in order", () => {
  const feed = new ByteFeed(TARGET, BAND);
  feed.push(ramp(0, TARGET - 1));
  assert.deepStrictEqual(new Set(pull(feed, 500)), new Set([128]));
  assert.strictEqual(feed.stats.played, 0);
  feed.push(ramp(TARGET - 1, 1));
  const heard = pull(feed, 200);
  // The first sample still holds the old level; after it, byte after byte.
  assert.deepStrictEqual(heard.slice(1), Array.from(ramp(0, 199)));
});

test("a producer a little faster than the device: bytes dropped now and then, the fill kept in its band", () => {
  const feed = new ByteFeed(TARGET, BAND);
  let produced = 0;
  for (let frame = 0; frame < 2000; ++frame) {
    feed.push(ramp(produced, 164)); // 1% more than the 162 taken per frame
    produced += 164;
    pull(feed, 162);
    if (frame > 200) assert.ok(feed.fill <= TARGET + BAND + 164 + 2, `fill ${feed.fill} at frame ${frame}`);
  }
  assert.ok(feed.stats.dropped > 0);
  assert.strictEqual(feed.stats.repeated, 0);
  assert.strictEqual(feed.stats.underruns, 0);
  assert.strictEqual(feed.stats.flushed, 0);
});

test("a producer a little slower: bytes repeated now and then, never running dry", () => {
  const feed = new ByteFeed(TARGET, BAND);
  for (let frame = 0; frame < 2000; ++frame) {
    feed.push(ramp(0, 160)); // 1% less than taken
    pull(feed, 162);
    if (frame > 200) assert.ok(feed.fill >= TARGET - BAND - 162 - 2, `fill ${feed.fill} at frame ${frame}`);
  }
  assert.ok(feed.stats.repeated > 0);
  assert.strictEqual(feed.stats.dropped, 0);
  assert.strictEqual(feed.stats.underruns, 0);
});

test("a drop or a repeat changes one byte, not the pitch: between them every byte plays once", () => {
  const feed = new ByteFeed(TARGET, BAND);
  feed.push(ramp(0, TARGET + 2 * BAND)); // above the band: a byte goes at each check
  const heard = pull(feed, 500).slice(1); // the fill stays above the band's lower edge
  const steps = heard.slice(1).map((b, i) => (b - heard[i] + 256) & 0xff);
  assert.ok(steps.every((s) => s === 1 || s === 2), "only steps of one byte, or two where one was dropped");
  assert.ok(feed.stats.dropped > 0);
  assert.strictEqual(steps.filter((s) => s === 2).length, feed.stats.dropped);
});

test("after a stall, far too many bytes are let go at once, back to the target", () => {
  const feed = new ByteFeed(TARGET, BAND);
  feed.push(ramp(0, TARGET + 6 * BAND));
  pull(feed, 300);
  assert.ok(feed.stats.flushed > 0);
  assert.ok(Math.abs(feed.fill - TARGET) < 300, `fill ${feed.fill}`);
});

test("run dry, it counts an underrun and waits to refill to the target", () => {
  const feed = new ByteFeed(TARGET, BAND);
  feed.push(ramp(0, TARGET));
  pull(feed, TARGET + 100);
  assert.strictEqual(feed.stats.underruns, 1);
  const played = feed.stats.played;
  feed.push(ramp(0, TARGET / 2));
  pull(feed, 100);
  assert.strictEqual(feed.stats.played, played);
});

test("at a device rate four times the bytes' rate, each byte lasts four samples", () => {
  const feed = new ByteFeed(TARGET, BAND);
  feed.push(ramp(0, TARGET));
  // The old level lasts until the first byte is due, four samples in.
  const heard = pull(feed, 404, 0.25).slice(4);
  assert.deepStrictEqual(heard, Array.from(ramp(0, 100)).flatMap((b) => [b, b, b, b]));
});
