// @vitest-environment jsdom
import { render, screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { App } from "./App";

test("renders the splash", () => {
  render(<App />);
  expect(screen.getByRole("status").textContent).toBe("Ferrowin");
});
