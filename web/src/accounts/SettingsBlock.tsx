import { useId, type ReactNode } from "react";

/** A titled block of the settings dialog; its first control is named by the title. */
export function SettingsBlock({
  title,
  caption,
  children,
  className,
}: {
  title: string;
  caption?: ReactNode;
  children: (titleId: string) => ReactNode;
  className?: string;
}) {
  const id = useId();
  return (
    <div className={`settings-block${className ? ` ${className}` : ""}`}>
      <h4 className="settings-block-title" id={id}>
        {title}
      </h4>
      {caption && <div className="settings-caption">{caption}</div>}
      {children(id)}
    </div>
  );
}

export interface Choice<V extends string | number> {
  value: V;
  label: string;
}

/** A drop-down over a fixed set of values. */
export function Chooser<V extends string | number>({
  value,
  choices,
  onChange,
  labelledBy,
  label,
  disabled,
  className,
}: {
  value: V;
  choices: readonly Choice<V>[];
  onChange(value: V): void;
  labelledBy?: string;
  label?: string;
  disabled?: boolean;
  className?: string;
}) {
  return (
    <select
      className={`settings-select${className ? ` ${className}` : ""}`}
      aria-labelledby={labelledBy}
      aria-label={label}
      disabled={disabled}
      value={String(value)}
      onChange={(e) => {
        const picked = choices.find((c) => String(c.value) === e.target.value);
        if (picked) onChange(picked.value);
      }}
    >
      {choices.map((c) => (
        <option key={String(c.value)} value={String(c.value)}>
          {c.label}
        </option>
      ))}
    </select>
  );
}

/** An on/off switch with its label. */
export function Switch({
  checked,
  onChange,
  label,
  className,
}: {
  checked: boolean;
  onChange(on: boolean): void;
  label: ReactNode;
  className?: string;
}) {
  return (
    <label className={`switch-row${className ? ` ${className}` : ""}`}>
      <input
        type="checkbox"
        role="switch"
        checked={checked}
        onChange={(e) => onChange(e.target.checked)}
      />
      <span>{label}</span>
    </label>
  );
}
