// The converter's bytes on their way to the loudspeaker. The machine produces them a
// frame at a time, at its own rate; the audio device takes them at its own clock. A
// ring between the two is kept at a target fill: while the fill is out of its band, a
// byte in 64 is dropped or repeated (enough for clocks 1.5% apart), so the sound
// never drifts away from the picture and never changes pitch. After running dry it waits to refill to the
// target before it plays on.
//
// This one module serves twice: imported by the page (sound.js), it gives ByteFeed to
// the ScriptProcessor fallback; loaded as an AudioWorklet module, it also registers the
// worklet that uses it.

export class ByteFeed {
  // `target` and `band`: the fill aimed at and how far it may stray, in bytes.
  constructor(target, band) {
    this.ring = new Uint8Array(1 << 16);
    this.mask = this.ring.length - 1;
    this.read = 0;
    this.write = 0;
    this.target = target;
    this.band = band;
    this.level = 0;      // the byte being played, as -1..1
    this.phase = 0;      // how far into it, in bytes
    this.sinceCheck = 0; // bytes played since the fill was last looked at
    this.priming = true; // waiting for the fill to reach the target
    // `consumed`: every byte taken from the ring, played, dropped or flushed; `lost`:
    // every byte that found it full.
    this.stats = { played: 0, dropped: 0, repeated: 0, underruns: 0, flushed: 0, fill: 0, consumed: 0, lost: 0 };
  }

  get fill() {
    return (this.write - this.read) & this.mask;
  }

  push(bytes) {
    for (let i = 0; i < bytes.length; ++i) {
      if (this.fill === this.mask) {
        this.stats.lost += bytes.length - i; // full: the rest is lost (a stalled device)
        break;
      }
      this.ring[this.write] = bytes[i];
      this.write = (this.write + 1) & this.mask;
    }
  }

  // Lets go of what the ring holds (the show jumped): play starts again from the
  // bytes pushed after this, once they fill the ring to the target.
  cut() {
    const fill = this.fill;
    this.read = this.write;
    this.stats.flushed += fill;
    this.stats.consumed += fill;
    this.priming = true;
  }

  // Fills `out` with levels, `step` bytes for each output sample.
  pull(out, step) {
    for (let i = 0; i < out.length; ++i) {
      out[i] = this.level;
      this.phase += step;
      while (this.phase >= 1) {
        this.phase -= 1;
        this.next();
      }
    }
    this.stats.fill = this.fill;
  }

  next() {
    if (this.priming) {
      if (this.fill < this.target) return; // hold the level until there is enough
      this.priming = false;
    }
    if (this.fill === 0) {
      this.stats.underruns += 1;
      this.priming = true;
      return;
    }
    if (++this.sinceCheck >= 64) {
      this.sinceCheck = 0;
      const fill = this.fill;
      if (fill > this.target + 4 * this.band) {
        // Far too much (the device stalled): back to the target at once.
        const excess = fill - this.target;
        this.read = (this.read + excess) & this.mask;
        this.stats.flushed += excess;
        this.stats.consumed += excess;
      } else if (fill > this.target + this.band) {
        this.read = (this.read + 1) & this.mask;
        this.stats.dropped += 1;
        this.stats.consumed += 1;
      } else if (fill < this.target - this.band) {
        this.stats.repeated += 1;
        return; // the current byte once more
      }
    }
    this.level = (this.ring[this.read] - 128) / 128;
    this.read = (this.read + 1) & this.mask;
    this.stats.played += 1;
    this.stats.consumed += 1;
  }
}

if (typeof registerProcessor === "function") {
  registerProcessor("zek-byte-feed", class extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const o = options.processorOptions;
      this.feed = new ByteFeed(o.target, o.band);
      this.step = o.byteRate / sampleRate;
      this.untilReport = 0;
      this.port.onmessage = (event) => {
        if (event.data === "cut") {
          this.feed.cut();
        } else {
          this.feed.push(event.data);
        }
      };
    }

    // Every quarter of a second, what it has done, and `time`: the context's time by
    // which it had taken `consumed` bytes (the end of this block), from which the page
    // tells when a byte it sends now will be heard.
    process(inputs, outputs) {
      this.feed.pull(outputs[0][0], this.step);
      this.untilReport -= outputs[0][0].length;
      if (this.untilReport <= 0) {
        this.untilReport = sampleRate / 4;
        this.port.postMessage({ ...this.feed.stats, time: currentTime + outputs[0][0].length / sampleRate });
      }
      return true;
    }
  });
}
