// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual PC's sound in the page's audio thread: blocks of interleaved
// stereo samples arrive from the page and are played in order. What has not
// arrived yet plays as silence; more than kMaxQueued waiting drops the
// oldest, so the sound never lags far behind the picture.
const kMaxQueued = 44100 / 4;

class QvxSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0; // frames of blocks[0] already played
    this.queued = 0;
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
    for (let i = 0; i < left.length; ++i) {
      const block = this.blocks[0];
      if (!block) {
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
    return true;
  }
}

registerProcessor('qvx-sound', QvxSound);
