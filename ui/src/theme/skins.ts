import type { SkinName } from '../native/records';

export interface SkinDescriptor {
  value: SkinName;
  // The value of data-theme-skin; none for the default look.
  attribute: string | null;
  label: string;
  preview: { background: string; accent: string; sidebar: string; bubble: string };
}

export const SKINS: readonly SkinDescriptor[] = [
  {
    value: 'terminal',
    attribute: null,
    label: 'Terminal',
    preview: { background: '#1A1A1A', accent: '#D0D0D0', sidebar: '#1F1F1F', bubble: '#2D2D2D' },
  },
  {
    value: 'icq',
    attribute: 'icq',
    label: 'Retro IM',
    preview: { background: '#E8ECF0', accent: '#0066CC', sidebar: '#D4DAE3', bubble: '#FFF4A3' },
  },
  {
    value: 'matrix',
    attribute: 'matrix',
    label: 'Matrix',
    preview: { background: '#000000', accent: '#00FF41', sidebar: '#050F05', bubble: '#002200' },
  },
  {
    value: 'amber',
    attribute: 'amber',
    label: 'Amber',
    preview: { background: '#1A0E00', accent: '#FFB000', sidebar: '#1E1000', bubble: '#332000' },
  },
  {
    value: 'purple',
    attribute: 'purple',
    label: 'Purple',
    preview: { background: '#17212B', accent: '#8E85EE', sidebar: '#17212B', bubble: '#2B5278' },
  },
];

export function skinAttribute(skin: string): string | null {
  return SKINS.find((descriptor) => descriptor.value === skin)?.attribute ?? null;
}
