-- Several backend processes on one database: each process is a row here while it runs, holding
-- the session-level advisory lock named by its lock_key on its own connection. The database frees
-- that lock when the process's connection ends, however the process ended, so any other process
-- can tell a dead one without clocks and remove what it left behind (its presence entries).
-- Presence entries of realtime channels live here so every process sees every member. The tables
-- are the service's own: no request role may read them. Every statement may run again without
-- effect.

CREATE SEQUENCE IF NOT EXISTS quillmoth_private.backend_process_locks;

CREATE TABLE IF NOT EXISTS quillmoth_private.backend_processes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  lock_key bigint NOT NULL UNIQUE DEFAULT nextval('quillmoth_private.backend_process_locks'),
  started_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS quillmoth_private.presence (
  process_id uuid NOT NULL REFERENCES quillmoth_private.backend_processes (id) ON DELETE CASCADE,
  topic text NOT NULL,
  key text NOT NULL,
  meta jsonb NOT NULL DEFAULT '{}',
  joined_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (process_id, topic, key)
);
CREATE INDEX IF NOT EXISTS presence_topic_idx ON quillmoth_private.presence (topic);
