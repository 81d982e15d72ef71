/**
 * Shared world types: what one world-stream event carries. Positions are in
 * game units of centimetres; the distance model converts differences to metres.
 */

/** A world position: x and z span the horizontal plane, y is vertical (centimetres). */
export interface WorldPosition {
  x: number;
  y: number;
  z: number;
}

/** One player of a world frame. Other members sent by the backend are carried along unread. */
export interface WorldPlayer {
  /** Steam id; also the participant identity in the voice room. */
  steam_id: string;
  position: WorldPosition;
  /** Display name; used when present and not blank. */
  name?: string;
}

/** One accepted world-stream event: the complete list of players at this moment. */
export interface WorldFrame {
  players: WorldPlayer[];
}
