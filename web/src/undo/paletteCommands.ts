import type { PaletteCommand } from "../calendar/palette";
import type { Translator } from "../lang";

/** "Undo move of “Standup”" and "Redo …" for the palette, while there is a step to run. */
export function undoPaletteCommands(
  t: Translator,
  labels: { undo: string | null; redo: string | null },
): PaletteCommand[] {
  const list: PaletteCommand[] = [];
  if (labels.undo !== null) {
    list.push({
      id: "undo",
      titleKey: "toast.undo",
      title: t("undo.undo", labels.undo),
      keywords: "undo revert back 元に戻す 取り消し",
      section: "Actions",
      keys: ["⌘", "Z"],
      action: { kind: "undo" },
    });
  }
  if (labels.redo !== null) {
    list.push({
      id: "redo",
      titleKey: "toast.undo",
      title: t("undo.redo", labels.redo),
      keywords: "redo again やり直す",
      section: "Actions",
      keys: ["⌘", "⇧", "Z"],
      action: { kind: "redo" },
    });
  }
  return list;
}
