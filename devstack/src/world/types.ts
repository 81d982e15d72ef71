/** Game units: centimetres. x and z span the ground, y is up. */
export interface Position {
  x: number;
  y: number;
  z: number;
}

export interface WorldPlayer {
  steam_id: string;
  position: Position;
  name?: string;
}

export interface WorldFrame {
  players: WorldPlayer[];
}

export const cmPerM = 100;
