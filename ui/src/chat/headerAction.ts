// One action of the open chat's header: a button in its row, or an entry of its
// overflow menu where the row does not fit.
import type { IconName } from '../kit/icons';

export interface HeaderAction {
  title: string;
  icon: IconName;
  danger?: boolean;
  run(): void;
}
