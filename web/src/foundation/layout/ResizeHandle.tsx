import { useRef, type RefObject } from "react";
import type { Translate } from "../shell/translate";

export interface ResizeSpec {
  /** The custom property on the root element that carries the width. */
  property: "--sidebar-width" | "--tasks-width";
  min: number;
  max: number;
  defaultWidth: number;
  /** Width for a pointer at this x position, before clamping. */
  widthAt(x: number): number;
}

export const clampWidth = (w: number, min: number, max: number) =>
  Math.round(Math.min(max, Math.max(min, w)));

/**
 * A drag handle that writes the width straight into the root's custom property
 * while dragging (no re-render) and hands the final width over on release.
 */
export function ResizeHandle({
  spec,
  rootRef,
  className,
  onDragging,
  onCommit,
  t,
}: {
  spec: ResizeSpec;
  rootRef: RefObject<HTMLElement | null>;
  className: string;
  onDragging(dragging: boolean): void;
  onCommit(width: number): void;
  t: Translate;
}) {
  const dragging = useRef(false);
  return (
    <div
      className={`resizer ${className}`}
      role="separator"
      aria-orientation="vertical"
      title={t("sidebar.resizer")}
      onPointerDown={(e) => {
        e.preventDefault();
        dragging.current = true;
        onDragging(true);
        let width: number | null = null;
        const move = (ev: PointerEvent) => {
          width = clampWidth(spec.widthAt(ev.clientX), spec.min, spec.max);
          rootRef.current?.style.setProperty(spec.property, `${width}px`);
        };
        const up = (ev: PointerEvent) => {
          move(ev);
          window.removeEventListener("pointermove", move);
          window.removeEventListener("pointerup", up);
          dragging.current = false;
          onDragging(false);
          if (width !== null) onCommit(width);
        };
        window.addEventListener("pointermove", move);
        window.addEventListener("pointerup", up);
      }}
      onDoubleClick={() => {
        rootRef.current?.style.setProperty(spec.property, `${spec.defaultWidth}px`);
        onCommit(spec.defaultWidth);
      }}
    />
  );
}
