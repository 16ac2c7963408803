// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { useListKeys } from "./useListKeys";

afterEach(cleanup);

function Field(p: { items: string[]; onPick(item: string): void; onClose(): void }) {
  const keys = useListKeys(p.items, (s) => s, p.onPick, p.onClose);
  return (
    <div onKeyDown={(e) => e.key === "Escape" && p.onClose()}>
      <input aria-label="field" {...keys.inputProps} onKeyDown={(e) => void keys.onKeyDown(e)} />
      <ul id={keys.listId} role="listbox">
        {p.items.map((item, i) => (
          <li key={item} id={keys.optionId(i)} role="option" aria-selected={i === keys.active}>
            {item}
          </li>
        ))}
      </ul>
    </div>
  );
}

it.each([
  [["ArrowDown", "Enter"], "Ana"],
  [["ArrowDown", "ArrowDown", "Enter"], "Ben"],
  [["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter"], "Ana"],
  [["ArrowUp", "Enter"], "Cleo"],
  [["Enter"], null],
])("%j picks %s", (keys, picked) => {
  const onPick = vi.fn();
  render(<Field items={["Ana", "Ben", "Cleo"]} onPick={onPick} onClose={() => undefined} />);
  const field = screen.getByRole("textbox", { name: "field" });
  for (const key of keys) fireEvent.keyDown(field, { key });
  if (picked === null) expect(onPick).not.toHaveBeenCalled();
  else expect(onPick).toHaveBeenCalledExactlyOnceWith(picked);
});

it("ties the active option to the field and forgets it when the entries change", () => {
  const props = { onPick: () => undefined, onClose: () => undefined };
  const { rerender } = render(<Field items={["Ana", "Ben"]} {...props} />);
  const field = screen.getByRole("textbox", { name: "field" });
  fireEvent.keyDown(field, { key: "ArrowDown" });
  fireEvent.keyDown(field, { key: "ArrowDown" });
  const active = screen.getByRole("option", { selected: true });
  expect(active.textContent).toBe("Ben");
  expect(field.getAttribute("aria-activedescendant")).toBe(active.id);
  // The same entries again, in a new array: the choice holds.
  rerender(<Field items={["Ana", "Ben"]} {...props} />);
  expect(screen.getByRole("option", { selected: true }).textContent).toBe("Ben");
  rerender(<Field items={["Cleo", "Dev"]} {...props} />);
  expect(screen.queryByRole("option", { selected: true })).toBeNull();
  expect(field.getAttribute("aria-activedescendant")).toBeNull();
});

it("closes the list on Escape without letting the key reach what is around it", () => {
  const onClose = vi.fn();
  render(<Field items={["Ana"]} onPick={() => undefined} onClose={onClose} />);
  fireEvent.keyDown(screen.getByRole("textbox", { name: "field" }), { key: "Escape" });
  expect(onClose).toHaveBeenCalledTimes(1);
});
