/**
 * A loader of one AudioWorklet module: added once per audio context, shared by every node made
 * there; a failed load is tried again next time.
 */
export function workletModule(url: string): (ctx: BaseAudioContext) => Promise<void> {
  const modules = new WeakMap<BaseAudioContext, Promise<void>>();
  return (ctx) => {
    let loading = modules.get(ctx);
    if (!loading) {
      loading = ctx.audioWorklet.addModule(url);
      loading.catch(() => modules.delete(ctx));
      modules.set(ctx, loading);
    }
    return loading;
  };
}
