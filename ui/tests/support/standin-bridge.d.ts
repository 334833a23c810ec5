export interface BridgeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export type BridgeReply = { result?: unknown } | { error: string } | undefined;

export function installStandInBridge(
  target: object,
  answer: (cmd: string, args: Record<string, unknown>) => BridgeReply | Promise<BridgeReply>,
): BridgeCall[];
