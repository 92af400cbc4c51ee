import * as React from "react";

interface Props {
  label: string;
  value?: number;
}

/* A labelled meter. */
export const Meter: React.FC<Props> = ({ label, value = 0 }: Props) => {
  const percent: number = Math.min(100, Math.max(0, value));
  return (
    <div className="meter" title={label}>
      <span style={{ width: `${percent}%` }} />
      <label>{label}: {percent.toFixed(1)}</label>
    </div>
  );
};
