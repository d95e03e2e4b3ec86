// The picture on the page's canvas, scaled as the window scales it, at 4:3 as a CRT
// shows every mode:
//
//   sharp    (the default) each picture pixel covers its share of device pixels: a
//            device pixel inside one picture pixel takes its colour, and one that
//            straddles two takes each by how much of it each covers. Every line and
//            column of the picture carries the same light, whatever the scale, with at
//            most one blended pixel at each edge; at a whole-number scale it is
//            nearest neighbour. Without WebGL, each pixel is made a whole number of
//            pixels first and that image filtered linearly to the final size, as the
//            window does.
//   nearest  nearest neighbour straight to the final size
//   integer  a whole multiple of each axis, the largest that fits and keeps within
//            15% of 4:3 (or else the nearest to 4:3), with black borders
//
// and the CRT look over any of them: each of the screen's lines a lit line and a
// dimmer gap, as a double-scanned VGA monitor shows them (a 200-line mode as 400
// lines), a little softer across; plain scaling where there are fewer than two device
// pixels to a line.
//
// WebGL does it in one pass where the browser has it drawn by a graphics processor (a
// fragment shader that samples each device pixel either at a source pixel's centre
// or, where the device pixel straddles an edge, between the two by their shares);
// elsewhere a 2D canvas does it in two steps. WebGL drawn in software (SwiftShader,
// llvmpipe and their kind, where a machine has no graphics driver) costs far more of
// the processor than the 2D canvas, which the browser draws with its own scaler: there
// the page takes the 2D path, as the window keeps to its own scaler where the only
// OpenGL is a software one. The canvas's own pixels are the device's, so the browser scales
// nothing after us.

export const SCALINGS = ["sharp", "nearest", "integer"];

// Integer scaling's factors for a source of sw x sh in an output of ow x oh.
export function integerFactors(sw, sh, ow, oh) {
  let best = null;
  let nearest = null;
  for (let y = 1; y * sh <= oh; ++y) {
    for (let x = 1; x * sw <= ow; ++x) {
      const shape = (x * sw) / (y * sh) / (4 / 3);
      const off = Math.abs(Math.log(shape));
      const area = x * sw * y * sh;
      if (off <= Math.log(1.15) && (!best || area > best.area)) best = { x, y, area };
      if (!nearest || off < nearest.off - 1e-9 || (Math.abs(off - nearest.off) <= 1e-9 && area > nearest.area)) {
        nearest = { x, y, area, off };
      }
    }
  }
  const chosen = best || nearest || { x: 1, y: 1 };
  return { x: chosen.x, y: chosen.y };
}

// Where the picture goes in an output of ow x oh device pixels.
export function pictureRect(scaling, sw, sh, ow, oh) {
  if (scaling === "integer") {
    const f = integerFactors(sw, sh, ow, oh);
    const w = Math.min(ow, f.x * sw);
    const h = Math.min(oh, f.y * sh);
    return { x: Math.floor((ow - w) / 2), y: Math.floor((oh - h) / 2), w, h };
  }
  let w = ow;
  let h = oh;
  if (ow * 3 <= oh * 4) {
    h = Math.floor((ow * 3 + 2) / 4);
  } else {
    w = Math.floor((oh * 4 + 1) / 3);
  }
  return { x: Math.floor((ow - w) / 2), y: Math.floor((oh - h) / 2), w, h };
}

const VERTEX = `
  attribute vec2 corner;
  uniform vec2 source;
  varying vec2 place;
  void main() {
    // corner: (0,0) top left to (1,1) bottom right; place: in source pixels.
    place = corner * source;
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
  }`;
const FRAGMENT = `
  #ifdef GL_FRAGMENT_PRECISION_HIGH
  precision highp float;
  #else
  precision mediump float;
  #endif
  uniform sampler2D picture;
  uniform vec2 source;
  uniform vec2 scale; // device pixels to a source pixel, at least 1
  uniform bool sharp;
  uniform float lines; // a CRT's lines: 0 for none
  uniform float pitch; // device pixels to a CRT line
  varying vec2 place;
  const float LIT = 0.6; // the lit part of a CRT line
  const float GAP = ${80 / 256}; // the light between two lines
  void main() {
    vec2 at = place;
    if (lines > 0.0) {
      // A CRT: the line under this device pixel, lit across its first part, dim after;
      // a device pixel across the edge of the lit part is lit by its share of it.
      float u = place.y * lines / source.y;
      float line = floor(u);
      float half_extent = 0.5 / pitch;
      float from = u - half_extent;
      float to = u + half_extent;
      float band = line;
      float lit = max(0.0, min(to, band + LIT) - max(from, band));
      band -= 1.0;
      lit += max(0.0, min(to, band + LIT) - max(from, band));
      band += 2.0;
      lit += max(0.0, min(to, band + LIT) - max(from, band));
      float light = GAP + (1.0 - GAP) * clamp(lit / (to - from), 0.0, 1.0);
      // Across, sharp scaling's blend made twice as wide: a little softer.
      float softer = max(1.0, scale.x / 2.0);
      float pixel = floor(place.x);
      float within = place.x - pixel - 0.5;
      float inner = 0.5 - 0.5 / softer;
      float x = pixel + 0.5 + (within - clamp(within, -inner, inner)) * softer;
      float row = floor(line * source.y / lines) + 0.5;
      gl_FragColor = vec4(texture2D(picture, vec2(x, row) / source).rgb * light, 1.0);
      return;
    }
    if (sharp) {
      // A device pixel whose centre lies more than half a device pixel inside a
      // source pixel lies wholly in it: its centre's colour. Nearer the edge, it
      // reaches over into the next pixel by (distance past that line) x scale of its
      // width, and the linear filter mixes the two by just that share.
      vec2 pixel = floor(place);
      vec2 within = place - pixel - 0.5;
      vec2 inner = 0.5 - 0.5 / scale;
      at = pixel + 0.5 + (within - clamp(within, -inner, inner)) * scale;
    }
    gl_FragColor = texture2D(picture, at / source);
  }`;

// The renderers that draw WebGL on the processor.
const SOFTWARE_RENDERERS = /swiftshader|llvmpipe|softpipe|software|basic render|lavapipe/i;

// A draw that a graphics processor finishes in a millisecond or two takes software
// WebGL tens of them (ms).
const SOFTWARE_DRAW_MS = 6;

// What draws WebGL in this browser, and whether it is software: by the renderer's name
// where the browser tells it; a browser that draws it in software may also refuse a
// context that must not be slow; and where it tells neither (WebKit names no
// renderer), by how long a few draws of a picture's size take.
export function webglRenderer() {
  const probe = document.createElement("canvas");
  const gl = probe.getContext("webgl", { antialias: false, depth: false });
  if (!gl) return null;
  const info = gl.getExtension("WEBGL_debug_renderer_info");
  const name = String((info && gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) || gl.getParameter(gl.RENDERER) || "");
  const careful = document.createElement("canvas").getContext("webgl", { failIfMajorPerformanceCaveat: true });
  let software = SOFTWARE_RENDERERS.test(name) || !careful;
  let drawMs = null;
  if (!software) {
    drawMs = timeDraws(gl, probe);
    software = drawMs > SOFTWARE_DRAW_MS;
  }
  const lose = gl.getExtension("WEBGL_lose_context");
  if (lose) lose.loseContext();
  return { name: name + (drawMs === null ? "" : `, ${drawMs.toFixed(1)} ms a draw`), software };
}

// The middle time of a few draws of a filtered 320x200 texture over 960x720 pixels,
// each waited for (ms).
function timeDraws(gl, canvas) {
  canvas.width = 960;
  canvas.height = 720;
  gl.viewport(0, 0, 960, 720);
  const program = gl.createProgram();
  const sources = [[gl.VERTEX_SHADER, "attribute vec2 p; varying vec2 t; void main() { t = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }"],
    [gl.FRAGMENT_SHADER, "precision mediump float; uniform sampler2D s; varying vec2 t;" +
      " void main() { vec2 a = floor(t * 320.0); vec2 w = t * 320.0 - a - 0.5;" +
      " gl_FragColor = texture2D(s, (a + 0.5 + w - clamp(w, -0.3, 0.3)) / 320.0); }"]];
  for (const [type, text] of sources) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, text);
    gl.compileShader(shader);
    gl.attachShader(program, shader);
  }
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 320, 200, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(320 * 200 * 4));
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  const pixel = new Uint8Array(4);
  const times = [];
  for (let i = 0; i < 6; ++i) {
    const start = performance.now();
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    if (i > 0) times.push(performance.now() - start); // the first compiles the shaders
  }
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
}

class GlPainter {
  constructor(canvas) {
    const gl = canvas.getContext("webgl", { alpha: false, antialias: false, depth: false, preserveDrawingBuffer: true });
    if (!gl) throw new Error("no WebGL");
    this.gl = gl;
    const program = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, VERTEX], [gl.FRAGMENT_SHADER, FRAGMENT]]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
      gl.attachShader(program, shader);
    }
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    this.uniforms = {};
    for (const name of ["source", "scale", "sharp", "picture", "lines", "pitch"]) this.uniforms[name] = gl.getUniformLocation(program, name);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    const corner = gl.getAttribLocation(program, "corner");
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
    this.texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, this.texture);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    for (const wrap of [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T]) gl.texParameteri(gl.TEXTURE_2D, wrap, gl.CLAMP_TO_EDGE);
    gl.uniform1i(this.uniforms.picture, 0);
    this.width = 0;
    this.height = 0;
  }

  upload(pixels, width, height, first, last) {
    const gl = this.gl;
    if (width !== this.width || height !== this.height) {
      this.width = width;
      this.height = height;
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      return;
    }
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, width, last - first, gl.RGBA, gl.UNSIGNED_BYTE,
      pixels.subarray(first * width * 4, last * width * 4));
  }

  draw(scaling, rect, outWidth, outHeight, crtLines) {
    const gl = this.gl;
    gl.viewport(0, 0, outWidth, outHeight);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    if (!this.width) return;
    const filter = scaling === "sharp" || crtLines ? gl.LINEAR : gl.NEAREST;
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
    gl.viewport(rect.x, outHeight - rect.y - rect.h, rect.w, rect.h);
    gl.uniform2f(this.uniforms.source, this.width, this.height);
    gl.uniform2f(this.uniforms.scale, Math.max(1, rect.w / this.width), Math.max(1, rect.h / this.height));
    gl.uniform1i(this.uniforms.sharp, scaling === "sharp" ? 1 : 0);
    gl.uniform1f(this.uniforms.lines, crtLines);
    gl.uniform1f(this.uniforms.pitch, crtLines ? rect.h / crtLines : 1);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }
}

// Without WebGL: the picture on a canvas of its own size, enlarged by whole factors
// onto a second one, then drawn filtered to the final size.
class CanvasPainter {
  constructor(canvas) {
    this.context = canvas.getContext("2d", { alpha: false });
    this.source = document.createElement("canvas");
    this.sourceContext = this.source.getContext("2d", { alpha: false });
    this.enlarged = document.createElement("canvas");
    this.enlargedContext = this.enlarged.getContext("2d", { alpha: false });
  }

  upload(pixels, width, height, first, last) {
    if (this.source.width !== width || this.source.height !== height) {
      this.source.width = width;
      this.source.height = height;
      first = 0;
      last = height;
    }
    const image = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, width * height * 4), width, height);
    this.sourceContext.putImageData(image, 0, 0, 0, first, width, last - first);
  }

  // `band`, when given: only the picture's rows band.first to band.last - 1 changed
  // since the last draw, and only the canvas's rows they reach (with the filter's
  // reach beside them) are drawn again, the same pixels a whole draw gives there.
  draw(scaling, rect, outWidth, outHeight, crtLines, band = null) {
    const context = this.context;
    const source = this.source;
    if (band && source.width && source.height === band.height) {
      const reach = rect.h / source.height;
      const top = Math.max(0, Math.floor(rect.y + (band.first - 1) * reach) - 1);
      const bottom = Math.min(outHeight, Math.ceil(rect.y + (band.last + 1) * reach) + 1);
      const factor = this.enlarged.height / source.height;
      context.save();
      context.beginPath();
      context.rect(0, top, outWidth, bottom - top);
      context.clip();
      this.#paint(scaling, rect, outWidth, outHeight, crtLines,
        { top: Math.max(0, (band.first - 1) * factor), bottom: Math.min(this.enlarged.height, (band.last + 1) * factor) });
      context.restore();
      return;
    }
    this.#paint(scaling, rect, outWidth, outHeight, crtLines, null);
  }

  #paint(scaling, rect, outWidth, outHeight, crtLines, enlargedRows) {
    const context = this.context;
    // Black where the picture leaves room (integer scaling's borders), or before it.
    if (!this.source.width || rect.x > 0 || rect.y > 0 || rect.w < outWidth || rect.h < outHeight) {
      context.fillStyle = "#000";
      context.fillRect(0, 0, outWidth, outHeight);
    }
    if (!this.source.width) return;
    let from = this.source;
    if (scaling === "sharp") {
      const w = this.source.width * Math.max(1, Math.floor(rect.w / this.source.width));
      const h = this.source.height * Math.max(1, Math.floor(rect.h / this.source.height));
      const enlarged = this.enlargedContext;
      if (this.enlarged.width !== w || this.enlarged.height !== h) {
        this.enlarged.width = w;
        this.enlarged.height = h;
        enlargedRows = null;
      }
      enlarged.imageSmoothingEnabled = false;
      if (enlargedRows) {
        enlarged.save();
        enlarged.beginPath();
        enlarged.rect(0, enlargedRows.top, w, enlargedRows.bottom - enlargedRows.top);
        enlarged.clip();
      }
      enlarged.drawImage(this.source, 0, 0, w, h);
      if (enlargedRows) enlarged.restore();
      from = this.enlarged;
    }
    context.imageSmoothingEnabled = scaling === "sharp";
    context.imageSmoothingQuality = "low";
    context.drawImage(from, rect.x, rect.y, rect.w, rect.h);
    if (crtLines) {
      // The gaps between a CRT's lines, darkened over the picture.
      const pitch = rect.h / crtLines;
      context.fillStyle = "rgba(0, 0, 0, 0.69)";
      for (let line = 0; line < crtLines; ++line) {
        const top = rect.y + line * pitch;
        context.fillRect(rect.x, top + 0.6 * pitch, rect.w, 0.4 * pitch);
      }
    }
  }
}

export class ZekDisplay {
  constructor(canvas, scaling) {
    this.canvas = canvas;
    this.scaling = SCALINGS.includes(scaling) ? scaling : "sharp";
    this.look = "sharp";
    // A canvas keeps the first kind of context asked of it, even a failed one: WebGL
    // is tried on a canvas of its own first. ?renderer=canvas or webgl chooses.
    const chosen = new URLSearchParams(location.search).get("renderer");
    const renderer = chosen === "canvas" ? null : webglRenderer();
    this.renderer = renderer ? renderer.name + (renderer.software ? " (software)" : "") : "none";
    let painter = null;
    if (renderer && (!renderer.software || chosen === "webgl")) {
      try {
        new GlPainter(document.createElement("canvas"));
        painter = new GlPainter(canvas);
      } catch (error) {
        if (error.message !== "no WebGL") console.warn("zekdemo: the picture is scaled on a 2D canvas: " + error.message);
      }
    }
    this.painter = painter || new CanvasPainter(canvas);
    this.kind = painter ? "webgl" : "canvas";
    this.width = 0; // the picture's size
    this.height = 0;
  }

  // The canvas fills a box of cssWidth x cssHeight; its pixels are the device's.
  resize(cssWidth, cssHeight) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(cssWidth * ratio));
    const height = Math.max(1, Math.round(cssHeight * ratio));
    this.canvas.style.width = width / ratio + "px";
    this.canvas.style.height = height / ratio + "px";
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
    this.draw();
  }

  setScaling(scaling) {
    if (!SCALINGS.includes(scaling)) return;
    this.scaling = scaling;
    this.draw();
  }

  // "sharp" (plain scaling) or "crt".
  setLook(look) {
    this.look = look === "crt" ? "crt" : "sharp";
    this.draw();
  }

  // The lines a CRT draws for the picture, or 0 where the picture is too small to
  // show them (fewer than two device pixels a line): then plain scaling.
  crtLines() {
    if (this.look !== "crt" || !this.height) return 0;
    const lines = this.height < 300 ? 2 * this.height : this.height;
    return this.rect().h >= 2 * lines ? lines : 0;
  }

  // Rows first to last - 1 of an RGBA picture changed.
  show(pixels, width, height, first, last) {
    if (width !== this.width || height !== this.height) {
      first = 0;
      last = height;
    }
    const whole = width !== this.width || height !== this.height;
    this.width = width;
    this.height = height;
    if (first >= last && !whole) return; // the canvas shows it already
    this.painter.upload(pixels, width, height, first, last);
    this.draw(whole ? null : { first, last, height });
  }

  // Where the picture lies on the canvas, in the canvas's pixels.
  rect() {
    return pictureRect(this.scaling, this.width || 320, this.height || 200, this.canvas.width, this.canvas.height);
  }

  // All of the canvas, or only where the rows of `band` reach.
  draw(band = null) {
    this.painter.draw(this.scaling, this.rect(), this.canvas.width, this.canvas.height, this.crtLines(), band);
  }
}

