import { colorizeAlphaLayer, HEATMAP_RENDERER, mergeCoincidentPoints, spotOpacity, type HeatmapDatapoint } from './heatmapData';

/**
 * Our own heatmap on a canvas: spots stamped on an alpha layer, then every
 * pixel coloured from the ramp by its accumulated opacity.
 */
export class HeatmapRenderer {
  readonly canvas: HTMLCanvasElement;
  private readonly shadow: HTMLCanvasElement;
  /** One spot drawn once; stamping it is far cheaper than a gradient per point. */
  private readonly stamp: HTMLCanvasElement;

  constructor(container: HTMLElement) {
    this.canvas = document.createElement('canvas');
    this.canvas.style.position = 'absolute';
    this.canvas.style.inset = '0';
    this.canvas.style.background = 'white';
    this.shadow = document.createElement('canvas');
    this.stamp = document.createElement('canvas');
    const { radius, blur } = HEATMAP_RENDERER;
    this.stamp.width = this.stamp.height = radius * 2;
    const spot = this.stamp.getContext('2d');
    if (spot) {
      const gradient = spot.createRadialGradient(radius, radius, radius * (1 - blur), radius, radius, radius);
      gradient.addColorStop(0, 'rgba(0,0,0,1)');
      gradient.addColorStop(1, 'rgba(0,0,0,0)');
      spot.fillStyle = gradient;
      spot.fillRect(0, 0, radius * 2, radius * 2);
    }
    container.appendChild(this.canvas);
  }

  setSize(width: number, height: number): void {
    const w = Math.max(0, Math.round(width));
    const h = Math.max(0, Math.round(height));
    for (const canvas of [this.canvas, this.shadow]) {
      canvas.width = w;
      canvas.height = h;
    }
    this.canvas.style.width = `${w}px`;
    this.canvas.style.height = `${h}px`;
  }

  /** Replaces whatever was drawn with these points (canvas pixels). */
  setData(points: readonly HeatmapDatapoint[]): void {
    const { width, height } = this.canvas;
    const shadow = this.shadow.getContext('2d', { willReadFrequently: true });
    const visible = this.canvas.getContext('2d');
    if (!shadow || !visible) return;
    shadow.clearRect(0, 0, width, height);
    visible.clearRect(0, 0, width, height);
    if (width === 0 || height === 0) return;
    const { radius } = HEATMAP_RENDERER;
    for (const point of mergeCoincidentPoints(points)) {
      // A spot wholly beyond the strip's edge adds nothing.
      if (point.x < -radius || point.x > width + radius || point.y < -radius || point.y > height + radius) continue;
      shadow.globalAlpha = spotOpacity(point.value);
      shadow.drawImage(this.stamp, point.x - radius, point.y - radius);
    }
    const image = shadow.getImageData(0, 0, width, height);
    colorizeAlphaLayer(image.data);
    visible.putImageData(image, 0, 0);
  }

  destroy(): void {
    this.canvas.remove();
  }
}
