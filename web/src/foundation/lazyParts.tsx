// Screens the week can be drawn without: each loads on first use, so the first
// paint waits for none of their code.
import { lazy, Suspense, useState, type ComponentProps, type ComponentType } from "react";

function lazyNamed<P extends object>(load: () => Promise<ComponentType<P>>) {
  return lazy(() => load().then((component) => ({ default: component })));
}

const PaletteChunk = lazyNamed(() => import("../calendar/palette/Palette").then((m) => m.Palette));
const SettingsChunk = lazyNamed(() =>
  import("../accounts/SettingsDialog").then((m) => m.SettingsDialog),
);
const ZoneSettingsChunk = lazyNamed(() =>
  import("../calendar/zones/ZoneSettingsSection").then((m) => m.ZoneSettingsSection),
);

/** The palette, loaded the first time it opens and kept mounted from then on. */
export function LazyPalette(p: ComponentProps<typeof PaletteChunk>) {
  const [wanted, setWanted] = useState(p.open);
  if (p.open && !wanted) setWanted(true);
  if (!wanted) return null;
  return (
    <Suspense fallback={null}>
      <PaletteChunk {...p} />
    </Suspense>
  );
}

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
