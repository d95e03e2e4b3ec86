// The machine's time: its frame rate, and frames as the times the page shows and the
// program reads.

// The machine's frame rate: 25.175 MHz / (800 x 449).
export const FRAMES_PER_SECOND = 25175000 / 359200;

// "1:23.45": the time of a frame from program start, to the nearest hundredth.
export function clockText(frame) {
  const hundredths = Math.round((frame / FRAMES_PER_SECOND) * 100);
  const minutes = Math.floor(hundredths / 6000);
  const seconds = Math.floor(hundredths / 100) % 60;
  return `${minutes}:${String(seconds).padStart(2, "0")}.${String(hundredths % 100).padStart(2, "0")}`;
}

// The frame on screen at `seconds` from program start, as the program's --from
// reads a time.
export function frameAt(seconds) {
  return Math.floor((Math.round(seconds * 1e6) * 25175) / 359200000);
}
