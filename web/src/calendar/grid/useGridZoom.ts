import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { anchoredScroll, pinchZoom, stepHourHeight, wheelZoom } from "./layout";

interface GestureEventLike extends Event {
  scale: number;
  clientY?: number;
}

/**
 * Control+wheel and pinch zoom of the hour height. The hour under the pointer
 * stays under it: the scroll offset is corrected once the new height is laid out.
 */
export function useGridZoom(
  scrollRef: RefObject<HTMLDivElement | null>,
  hourHeight: number,
  onHourHeight: ((height: number) => void) | undefined,
) {
  const pending = useRef<{ offset: number; distance: number; old: number } | null>(null);
  const heightRef = useRef(hourHeight);
  heightRef.current = hourHeight;

  useLayoutEffect(() => {
    const el = scrollRef.current;
    const p = pending.current;
    if (!el || !p || p.old === hourHeight) return;
    el.scrollTop = anchoredScroll(p.offset, p.distance, p.old, hourHeight);
    pending.current = null;
  }, [hourHeight, scrollRef]);

  useEffect(() => {
    const el = scrollRef.current;
    if (!el || !onHourHeight) return;
    let wheelSum = 0;
    let pinching = false;
    let lastScale = 1;

    const step = (direction: 1 | -1, clientY: number) => {
      const next = stepHourHeight(heightRef.current, direction);
      if (next === heightRef.current) return;
      const rect = el.getBoundingClientRect();
      pending.current = {
        offset: el.scrollTop,
        distance: Math.max(0, clientY - rect.top),
        old: heightRef.current,
      };
      onHourHeight(next);
    };
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey && !e.metaKey) return;
      e.preventDefault();
      if (pinching) return;
      const r = wheelZoom(wheelSum, e.deltaY);
      wheelSum = r.sum;
      if (r.step !== 0) step(r.step, e.clientY);
    };
    const onGestureStart = (e: Event) => {
      e.preventDefault();
      pinching = true;
      lastScale = 1;
    };
    const onGestureChange = (e: Event) => {
      e.preventDefault();
      const g = e as GestureEventLike;
      const dir = pinchZoom(g.scale, lastScale);
      if (dir === 0) return;
      lastScale = g.scale;
      step(dir, g.clientY ?? el.getBoundingClientRect().top + el.clientHeight / 2);
    };
    const onGestureEnd = () => {
      pinching = false;
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    el.addEventListener("gesturestart", onGestureStart);
    el.addEventListener("gesturechange", onGestureChange);
    el.addEventListener("gestureend", onGestureEnd);
    return () => {
      el.removeEventListener("wheel", onWheel);
      el.removeEventListener("gesturestart", onGestureStart);
      el.removeEventListener("gesturechange", onGestureChange);
      el.removeEventListener("gestureend", onGestureEnd);
    };
  }, [scrollRef, onHourHeight]);
}
