-- Schema and a report of the ring daemon's events.
CREATE TABLE IF NOT EXISTS events (
    id          bigserial PRIMARY KEY,
    kind        varchar(32) NOT NULL DEFAULT 'info',
    payload     jsonb,
    created_at  timestamptz NOT NULL DEFAULT now()
);

CREATE INDEX events_kind_idx ON events (kind, created_at DESC);

/* Count per kind over the last day. */
SELECT kind, count(*) AS n, round(avg(length(payload::text)), 2) AS avg_size
FROM events
WHERE created_at > now() - interval '1 day'
  AND kind <> 'debug' AND "events".id > $1
GROUP BY kind
HAVING count(*) >= 10
ORDER BY n DESC
LIMIT 20;

INSERT INTO events (kind, payload) VALUES ('warn', '{"msg": "it''s full"}'), ('info', NULL);

CREATE OR REPLACE FUNCTION purge_old(days integer) RETURNS integer AS $$
DECLARE
    removed integer;
BEGIN
    DELETE FROM events WHERE created_at < now() - make_interval(days => days);
    GET DIAGNOSTICS removed = ROW_COUNT;
    RETURN removed;
END;
$$ LANGUAGE plpgsql;
