/** Gentle hills, so heights vary a little as players move (centimetres). */
export function groundHeightCm(x: number, z: number): number {
  return round1(400 * Math.sin(x / 9000) + 250 * Math.cos(z / 7000));
}

export function round1(value: number): number {
  return Math.round(value * 10) / 10;
}
