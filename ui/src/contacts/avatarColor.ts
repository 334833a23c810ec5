const PALETTE = [
  '#FF6B6B',
  '#FF8E53',
  '#FFD93D',
  '#6BCB77',
  '#2AABEE',
  '#845EC2',
  '#FF9671',
  '#F9F871',
  '#00C9A7',
  '#C34B4B',
  '#4D8B31',
  '#3D5A80',
];

// A stable colour per text. h itself is never reduced (it stays an exact
// integer in a double for any realistic text); only the shifted term is 32-bit.
export function avatarColor(text: string): string {
  let h = 0;
  for (let i = 0; i < text.length; i += 1) {
    const w = (h | 0) << 5;
    h = text.charCodeAt(i) + w - h;
  }
  return PALETTE[Math.abs(h) % PALETTE.length];
}
