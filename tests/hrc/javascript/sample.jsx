import React, { useState } from "react";

// A list that grows when the button is pressed.
export default function Items({ title, start = 3 }) {
  const [count, setCount] = useState(start);
  const items = Array.from({ length: count }, (_, i) => `item ${i + 1}`);
  return (
    <section className="items" data-count={count}>
      <h2>{title}</h2>
      <ul>
        {items.map((text) => <li key={text}>{text}</li>)}
      </ul>
      <button onClick={() => setCount(count + 1)} disabled={count >= 10}>
        More
      </button>
    </section>
  );
}
