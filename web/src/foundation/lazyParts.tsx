// Screens the week can be drawn without: each loads on first use, so the first
// paint waits for none of their code. The palette is not among them: it takes
// the keys typed right after the shortcut that opens it, and a palette still
// loading would lose them.
import { lazy, Suspense, type ComponentProps, type ComponentType } from "react";

function lazyNamed<P extends object>(load: () => Promise<ComponentType<P>>) {
  return lazy(() => load().then((component) => ({ default: component })));
}

const SettingsChunk = lazyNamed(() =>
  import("../accounts/SettingsDialog").then((m) => m.SettingsDialog),
);
const ZoneSettingsChunk = lazyNamed(() =>
  import("../calendar/zones/ZoneSettingsSection").then((m) => m.ZoneSettingsSection),
);

export function LazySettingsDialog(p: ComponentProps<typeof SettingsChunk>) {
  return (
    <Suspense fallback={null}>
      <SettingsChunk {...p} />
    </Suspense>
  );
}

export function LazyZoneSettingsSection(p: ComponentProps<typeof ZoneSettingsChunk>) {
  return (
    <Suspense fallback={null}>
      <ZoneSettingsChunk {...p} />
    </Suspense>
  );
}
