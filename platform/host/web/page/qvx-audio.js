// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual PC's sound in the page's audio thread: blocks of interleaved
// stereo samples arrive from the page and are played in order. What has not
// arrived yet plays as silence; after running dry (and at first) it waits for
// kPrime frames, so a producer that delivers in bursts does not leave a gap
// at every burst; more than kMaxQueued waiting drops the oldest, so the sound
// never lags far behind the picture. About ten times a second it tells the
// page how much waits and how often the sound has started, for the host to
// follow this clock (platform/host/audio_drift.h).
const kMaxQueued = 44100 / 4;
const kPrime = 2048;
const kReportEvery = 34; // render quanta of 128 frames

class QvxSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0; // frames of blocks[0] already played
    this.queued = 0;
    this.dry = true;
    this.starts = 0;
    this.quanta = 0;
    this.port.onmessage = (e) => {
      this.blocks.push(e.data);
      this.queued += e.data.length / 2;
      while (this.queued > kMaxQueued && this.blocks.length > 1) {
        this.queued -= this.blocks[0].length / 2 - this.offset;
        this.blocks.shift();
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (this.dry && this.queued >= kPrime) {
      this.dry = false;
      ++this.starts;
    }
    for (let i = 0; i < left.length; ++i) {
      const block = this.blocks[0];
      if (this.dry || !block) {
        left[i] = right[i] = 0;
        continue;
      }
      left[i] = block[2 * this.offset];
      right[i] = block[2 * this.offset + 1];
      if (++this.offset * 2 >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
      --this.queued;
    }
    if (this.queued <= 0) {
      this.queued = 0;
      this.dry = true;
    }
    if (++this.quanta % kReportEvery === 0) this.port.postMessage({ queued: this.queued, starts: this.starts });
    return true;
  }
}

registerProcessor('qvx-sound', QvxSound);
