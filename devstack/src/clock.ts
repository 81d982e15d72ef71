/**
 * Wall clock with an adjustable offset, so tests can let device codes expire without waiting
 * ten minutes (the control API moves it forward).
 */
export class Clock {
  private offsetMs = 0;

  nowMs(): number {
    return Date.now() + this.offsetMs;
  }

  advance(seconds: number): void {
    this.offsetMs += seconds * 1000;
  }

  offsetSeconds(): number {
    return this.offsetMs / 1000;
  }
}
