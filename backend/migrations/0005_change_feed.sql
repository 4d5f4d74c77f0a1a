-- The change feed: every committed row change of the REST tables is announced on the channel
-- `quillmoth_changes` as {"table", "type", "record", "old_record"}, in commit order. A change too
-- large for one notification is kept in quillmoth_private.kept_messages and announced as
-- {"ref": <id>}; listeners read it from there. Because the database announces the changes itself,
-- no writer can forget one. A hosted project's realtime publication, where there is one, carries
-- the same tables. Every statement may run again without effect.

CREATE TABLE IF NOT EXISTS quillmoth_private.kept_messages (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  payload jsonb NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS kept_messages_created_at_idx
  ON quillmoth_private.kept_messages (created_at);

CREATE OR REPLACE FUNCTION quillmoth_private.announce_change() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
DECLARE
  change jsonb := jsonb_build_object(
    'table', TG_TABLE_NAME,
    'type', TG_OP,
    'record', CASE WHEN TG_OP = 'DELETE' THEN NULL ELSE to_jsonb(NEW) END,
    'old_record', CASE WHEN TG_OP = 'INSERT' THEN NULL ELSE to_jsonb(OLD) END);
  text_form text := change::text;
  kept bigint;
BEGIN
  -- A notification holds at most 8000 bytes.
  IF octet_length(text_form) > 7900 THEN
    INSERT INTO quillmoth_private.kept_messages (payload) VALUES (change) RETURNING id INTO kept;
    text_form := jsonb_build_object('ref', kept)::text;
  END IF;
  PERFORM pg_notify('quillmoth_changes', text_form);
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION quillmoth_private.announce_change() FROM PUBLIC;

DO $$
DECLARE
  announced text;
  has_publication boolean := EXISTS (SELECT 1 FROM pg_publication
                                     WHERE pubname = 'supabase_realtime');
BEGIN
  FOREACH announced IN ARRAY ARRAY['users', 'sketches', 'sketch_public_links',
      'sketch_live_sessions', 'sketch_live_participants', 'sketch_live_invites', 'sketch_shares',
      'user_brushes', 'community_brushes', 'community_brush_hearts', 'community_brush_downloads',
      'user_fonts', 'community_fonts', 'community_font_hearts', 'community_font_downloads'] LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS quillmoth_announce ON public.%I', announced);
    EXECUTE format('CREATE TRIGGER quillmoth_announce AFTER INSERT OR UPDATE OR DELETE '
                   'ON public.%I FOR EACH ROW EXECUTE FUNCTION '
                   'quillmoth_private.announce_change()', announced);
    IF has_publication AND NOT EXISTS (SELECT 1 FROM pg_publication_tables
        WHERE pubname = 'supabase_realtime' AND schemaname = 'public'
          AND tablename = announced) THEN
      EXECUTE format('ALTER PUBLICATION supabase_realtime ADD TABLE public.%I', announced);
    END IF;
  END LOOP;
END
$$;
