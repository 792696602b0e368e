// The reverb's four stored rooms behind "plate_velm_shape", as the engine's own early-reflection
// table holds them (a picture that differed would draw a room the engine is not running).
// Shape 0, 1/3, 2/3 and 1 sit on the rooms in this order and every field is blended linearly
// between neighbours. Metres: x across, y depth with the source near the front, z height; the
// three objects are {x, y, gain}, all at the height VELM_OBJECT_Z.

export const VELM_OBJECT_Z = 1.4;

const room = (name, dims, source, listener, reflectivity, objects) => Object.freeze({
  name,
  dims: Object.freeze(dims),
  source: Object.freeze(source),
  listener: Object.freeze(listener),
  reflectivity,
  objects: Object.freeze(objects.map(([x, y, gain]) => Object.freeze({ x, y, gain }))),
});

export const VELM_SHAPE_ARCHETYPES = Object.freeze([
  room('STUDIO', [7.4, 5.8, 3.2], [2.15, 1.55, 1.35], [5.15, 4.05, 1.28], 0.73,
    [[3.7, 2.9, 0], [3.7, 2.9, 0], [3.7, 2.9, 0]]),
  room('CORRIDOR', [14.0, 3.4, 2.8], [2.0, 1.7, 1.4], [9.5, 1.7, 1.3], 0.80,
    [[5.5, 0.6, 0.30], [7.0, 2.8, 0], [7.0, 1.7, 0]]),
  room('CHAMBER', [6.4, 6.0, 5.2], [3.2, 1.6, 1.5], [3.2, 4.6, 1.3], 0.68,
    [[1.6, 3.0, 0.5], [4.8, 3.0, 0.5], [3.2, 2.2, 0.4]]),
  room('HALL', [18.0, 13.0, 8.5], [9.0, 2.5, 1.6], [9.0, 10.5, 1.3], 0.60,
    [[4.5, 8.0, 0.35], [13.5, 8.0, 0.35], [9.0, 6.5, 0]]),
]);
