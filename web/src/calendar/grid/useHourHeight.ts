import { useCallback, useState } from "react";
import { readHourHeight, writePreference } from "../../foundation/preferences";

/** The grid's hour height, kept in the device preferences. */
export function useHourHeight(): [number, (height: number) => void] {
  const [height, setHeight] = useState<number>(readHourHeight);
  const change = useCallback((next: number) => {
    writePreference("hour-height", String(next));
    setHeight(next);
  }, []);
  return [height, change];
}
