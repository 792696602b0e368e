// A 2D canvas context for Node tests: records what a drawing does (every call, every
// property set, and each stroked or filled path with the style it was painted in) without
// painting. `nonFinite` lists every call that was handed a number that is not finite, so a
// test can show that no path ever carries a NaN.

const GRADIENT = () => ({ stops: [], addColorStop(at, colour) { this.stops.push([at, colour]); } });

export function recordingContext() {
  const calls = [];
  const painted = []; // {op: 'stroke' | 'fill', style, alpha, points: [[x, y] ...], subpaths}
  const texts = []; // {text, x, y, style}
  const nonFinite = [];
  const props = {
    fillStyle: '#000000', strokeStyle: '#000000', globalAlpha: 1, lineWidth: 1, font: '10px sans-serif',
    textAlign: 'start', textBaseline: 'alphabetic', lineJoin: 'miter', lineCap: 'butt',
  };
  const stack = [];
  let path = [];
  let sub = null;

  const check = (name, args) => {
    for (const a of args) if (typeof a === 'number' && !Number.isFinite(a)) nonFinite.push({ name, args });
  };
  const ctx = {
    calls, painted, texts, nonFinite,
    save() { stack.push({ ...props }); },
    restore() { if (stack.length) Object.assign(props, stack.pop()); },
    beginPath() { path = []; sub = null; },
    moveTo(x, y) { sub = [[x, y]]; path.push(sub); },
    lineTo(x, y) { if (!sub) { sub = []; path.push(sub); } sub.push([x, y]); },
    closePath() {},
    arc(x, y) { this.lineTo(x, y); },
    arcTo(x1, y1) { this.lineTo(x1, y1); },
    rect(x, y, w, h) { this.moveTo(x, y); this.lineTo(x + w, y + h); },
    clip() {},
    stroke() { painted.push({ op: 'stroke', style: props.strokeStyle, alpha: props.globalAlpha, subpaths: path.map((s) => s.slice()) }); },
    fill() { painted.push({ op: 'fill', style: props.fillStyle, alpha: props.globalAlpha, subpaths: path.map((s) => s.slice()) }); },
    fillRect(x, y, w, h) { painted.push({ op: 'fillRect', style: props.fillStyle, alpha: props.globalAlpha, rect: [x, y, w, h] }); },
    strokeRect(x, y, w, h) { painted.push({ op: 'strokeRect', style: props.strokeStyle, alpha: props.globalAlpha, rect: [x, y, w, h] }); },
    clearRect() {},
    fillText(text, x, y) { texts.push({ text, x, y, style: props.fillStyle }); },
    measureText(text) { return { width: String(text).length * 5 }; },
    setLineDash() {},
    createRadialGradient: GRADIENT,
    createLinearGradient: GRADIENT,
  };
  const recorded = new Proxy(ctx, {
    get(target, name) {
      if (name in props) return props[name];
      const v = target[name];
      if (typeof v !== 'function') return v;
      return (...args) => {
        check(name, args);
        calls.push([name, ...args]);
        return v.apply(recorded, args);
      };
    },
    set(target, name, value) {
      if (name in props) {
        if (typeof value === 'number' && !Number.isFinite(value)) nonFinite.push({ name, args: [value] });
        props[name] = value;
        return true;
      }
      target[name] = value;
      return true;
    },
  });
  return recorded;
}
