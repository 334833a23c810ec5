// Orders the loads of one list against each other and against the live changes
// made to it meanwhile, by a sequence number. Only the answer of the newest load
// is kept, and a change that happened after that load was asked for is applied
// again over its answer, so an answer read before the change never undoes it.
// (Changes from before the load are in its answer already.)
export interface LoadOrder<T> {
  // A load is asked for: its ticket.
  begin(): number;
  // A change made to the list now; kept while a load is under way.
  change(apply: (list: T) => T): void;
  // The answer of a load with the changes since it began applied over it, or
  // undefined when a newer load was asked for meanwhile (its answer counts).
  settle(ticket: number, answer: T): T | undefined;
  // A load failed: what it would have answered stays as it is.
  fail(ticket: number): void;
  // The list belongs to something else now: every outstanding answer is stale.
  reset(): void;
}

export function createLoadOrder<T>(): LoadOrder<T> {
  let latest = 0;
  let outstanding = false;
  let changes: Array<(list: T) => T> = [];
  const finish = () => {
    outstanding = false;
    changes = [];
  };
  return {
    begin() {
      // Changes before this load are in its answer.
      changes = [];
      outstanding = true;
      return ++latest;
    },
    change(apply) {
      if (outstanding) changes.push(apply);
    },
    settle(ticket, answer) {
      if (ticket !== latest) return undefined;
      const result = changes.reduce((list, apply) => apply(list), answer);
      finish();
      return result;
    },
    fail(ticket) {
      if (ticket === latest) finish();
    },
    reset() {
      latest += 1;
      finish();
    },
  };
}
