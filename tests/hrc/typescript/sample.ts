// A typed event emitter.
type Listener<T> = (payload: T) => void;

export interface Events {
  open: { path: string };
  close: number;
}

export enum Level { Debug = 0, Info, Warn = 0x10 }

@sealed
export class Emitter<E extends Record<string, unknown>> {
  private readonly listeners = new Map<keyof E, Listener<any>[]>();
  protected count: number = 0;

  on<K extends keyof E>(name: K, fn: Listener<E[K]>): this {
    const list = this.listeners.get(name) ?? [];
    list.push(fn);
    this.listeners.set(name, list);
    return this;
  }

  emit<K extends keyof E>(name: K, payload: E[K]): boolean {
    const list = this.listeners.get(name);
    if (!list) return false;
    for (const fn of list) fn(payload as unknown);
    this.count += list.length;
    return true;
  }
}

declare function sealed(target: Function): void;
const e = new Emitter<Events>().on("close", (code) => console.log(`closed ${code}`));
