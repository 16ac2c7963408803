import { useCallback, useEffect, useState } from "react";
import { createStore, useStore } from "../foundation/store";
import {
  DEFAULT_SETTINGS,
  loadSettings,
  saveSettings,
  type Settings,
  type SettingsCell,
} from "./settings";

export interface CloudSettings {
  settings: Settings;
  /** Takes effect at once; resolves to whether the service stored it. */
  save(next: Settings): Promise<boolean>;
}

/** The settings group of the shell: defaults first, the service's copy after each sign-in. */
export function useCloudSettings(signedIn: boolean, onSaveFailed: () => void): CloudSettings {
  const [cell] = useState(() => {
    const store = createStore<{ settings: Settings }>({ settings: { ...DEFAULT_SETTINGS } });
    const c: SettingsCell & { store: typeof store } = {
      store,
      get: () => store.get().settings,
      set: (settings) => store.set({ settings }),
    };
    return c;
  });
  const { settings } = useStore(cell.store);

  useEffect(() => {
    if (signedIn) void loadSettings(cell);
  }, [signedIn, cell]);

  const save = useCallback(
    (next: Settings) => saveSettings(cell, next, onSaveFailed),
    [cell, onSaveFailed],
  );
  return { settings, save };
}
