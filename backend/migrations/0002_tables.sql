-- The tables of the REST interface. Ids are made by the database; rows that point at a row go
-- with it. Limits on values are checks named <table>_<column>_check. Every statement may run again
-- without effect.

CREATE TABLE IF NOT EXISTS public.users (
  id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
  display_name text CONSTRAINT users_display_name_check CHECK (octet_length(display_name) <= 100),
  avatar_url text CONSTRAINT users_avatar_url_check
    CHECK (octet_length(avatar_url) <= 2048 AND avatar_url ~* '^https?://[^[:cntrl:] ]*$'),
  avatar_key text CONSTRAINT users_avatar_key_check CHECK (octet_length(avatar_key) <= 200),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS public.sketches (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  title text NOT NULL,
  width integer NOT NULL CONSTRAINT sketches_width_check CHECK (width BETWEEN 1 AND 32768),
  height integer NOT NULL CONSTRAINT sketches_height_check CHECK (height BETWEEN 1 AND 32768),
  canvas_data text,
  canvas_url text,
  canvas_ut_key text,
  thumbnail text,
  size_bytes bigint NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS sketches_user_id_idx ON public.sketches (user_id);

CREATE TABLE IF NOT EXISTS public.sketch_public_links (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  sketch_id uuid NOT NULL REFERENCES public.sketches (id) ON DELETE CASCADE,
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  token text NOT NULL CONSTRAINT sketch_public_links_token_check CHECK (token ~ '^[0-9a-f]{32}$'),
  enabled boolean NOT NULL DEFAULT false,
  view_count bigint NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT sketch_public_links_token_key UNIQUE (token),
  CONSTRAINT sketch_public_links_sketch_id_key UNIQUE (sketch_id)
);
CREATE INDEX IF NOT EXISTS sketch_public_links_user_id_idx ON public.sketch_public_links (user_id);

CREATE TABLE IF NOT EXISTS public.sketch_live_sessions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  sketch_id uuid NOT NULL REFERENCES public.sketches (id) ON DELETE CASCADE,
  host_user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  token text NOT NULL CONSTRAINT sketch_live_sessions_token_check CHECK (token ~ '^[0-9a-f]{32}$'),
  status text NOT NULL DEFAULT 'active',
  last_active_at timestamptz,
  ended_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT sketch_live_sessions_token_key UNIQUE (token)
);
CREATE INDEX IF NOT EXISTS sketch_live_sessions_sketch_id_idx ON public.sketch_live_sessions (sketch_id);
CREATE INDEX IF NOT EXISTS sketch_live_sessions_host_user_id_idx
  ON public.sketch_live_sessions (host_user_id);

CREATE TABLE IF NOT EXISTS public.sketch_live_participants (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  session_id uuid NOT NULL REFERENCES public.sketch_live_sessions (id) ON DELETE CASCADE,
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  created_at timestamptz NOT NULL DEFAULT now(),
  CONSTRAINT sketch_live_participants_session_id_user_id_key UNIQUE (session_id, user_id)
);
CREATE INDEX IF NOT EXISTS sketch_live_participants_user_id_idx
  ON public.sketch_live_participants (user_id);

CREATE TABLE IF NOT EXISTS public.sketch_live_invites (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  session_id uuid NOT NULL REFERENCES public.sketch_live_sessions (id) ON DELETE CASCADE,
  sender_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  recipient_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  status text NOT NULL DEFAULT 'pending',
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS sketch_live_invites_session_id_idx ON public.sketch_live_invites (session_id);
CREATE INDEX IF NOT EXISTS sketch_live_invites_sender_id_idx ON public.sketch_live_invites (sender_id);
CREATE INDEX IF NOT EXISTS sketch_live_invites_recipient_id_idx
  ON public.sketch_live_invites (recipient_id);

CREATE TABLE IF NOT EXISTS public.sketch_shares (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  sketch_id uuid NOT NULL REFERENCES public.sketches (id) ON DELETE CASCADE,
  sender_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  recipient_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  status text NOT NULL DEFAULT 'pending',
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS sketch_shares_sketch_id_idx ON public.sketch_shares (sketch_id);
CREATE INDEX IF NOT EXISTS sketch_shares_sender_id_idx ON public.sketch_shares (sender_id);
CREATE INDEX IF NOT EXISTS sketch_shares_recipient_id_idx ON public.sketch_shares (recipient_id);

CREATE TABLE IF NOT EXISTS public.user_brushes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  name text NOT NULL,
  description text,
  settings jsonb,
  preview_data_url text,
  image_texture_data_url text,
  community_brush_id text,
  source_community_brush_id text,
  author_display_name text CONSTRAINT user_brushes_author_display_name_check
    CHECK (octet_length(author_display_name) <= 100),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS user_brushes_user_id_idx ON public.user_brushes (user_id);

CREATE TABLE IF NOT EXISTS public.community_brushes (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  local_brush_id text,
  name text NOT NULL,
  description text,
  settings jsonb,
  preview_data_url text,
  author_display_name text CONSTRAINT community_brushes_author_display_name_check
    CHECK (octet_length(author_display_name) <= 100),
  author_avatar_url text CONSTRAINT community_brushes_author_avatar_url_check
    CHECK (octet_length(author_avatar_url) <= 2048
           AND author_avatar_url ~* '^https?://[^[:cntrl:] ]*$'),
  hearts_count bigint NOT NULL DEFAULT 0,
  downloads_count bigint NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS community_brushes_user_id_idx ON public.community_brushes (user_id);

CREATE TABLE IF NOT EXISTS public.user_fonts (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  name text NOT NULL,
  description text,
  font_style text,
  file_url text,
  file_key text,
  file_name text,
  community_font_id text,
  source_community_font_id text,
  author_display_name text CONSTRAINT user_fonts_author_display_name_check
    CHECK (octet_length(author_display_name) <= 100),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS user_fonts_user_id_idx ON public.user_fonts (user_id);

CREATE TABLE IF NOT EXISTS public.community_fonts (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  user_id uuid NOT NULL DEFAULT auth.uid() REFERENCES auth.users (id) ON DELETE CASCADE,
  local_font_id text,
  name text NOT NULL,
  description text,
  font_style text,
  file_url text,
  file_key text,
  file_name text,
  author_display_name text CONSTRAINT community_fonts_author_display_name_check
    CHECK (octet_length(author_display_name) <= 100),
  author_avatar_url text CONSTRAINT community_fonts_author_avatar_url_check
    CHECK (octet_length(author_avatar_url) <= 2048
           AND author_avatar_url ~* '^https?://[^[:cntrl:] ]*$'),
  hearts_count bigint NOT NULL DEFAULT 0,
  downloads_count bigint NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS community_fonts_user_id_idx ON public.community_fonts (user_id);

-- Hearts and downloads: one row per user and community item.
DO $$
DECLARE
  item text[];
  counted text;
  counting text;
BEGIN
  FOREACH item SLICE 1 IN ARRAY ARRAY[['brush_id', 'community_brushes', 'community_brush'],
                                      ['font_id', 'community_fonts', 'community_font']] LOOP
    FOREACH counted IN ARRAY ARRAY['hearts', 'downloads'] LOOP
      counting := item[3] || '_' || counted;
      EXECUTE format('CREATE TABLE IF NOT EXISTS public.%1$I ('
                     'id uuid PRIMARY KEY DEFAULT gen_random_uuid(), '
                     '%2$I uuid NOT NULL REFERENCES public.%3$I (id) ON DELETE CASCADE, '
                     'user_id uuid NOT NULL DEFAULT auth.uid() '
                     'REFERENCES auth.users (id) ON DELETE CASCADE, '
                     'created_at timestamptz NOT NULL DEFAULT now(), '
                     'CONSTRAINT %4$I UNIQUE (%2$I, user_id))',
                     counting, item[1], item[2], counting || '_' || item[1] || '_user_id_key');
      EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON public.%I (user_id)',
                     counting || '_user_id_idx', counting);
    END LOOP;
  END LOOP;
END
$$;

-- Every account has its profile row from the start.
CREATE OR REPLACE FUNCTION quillmoth_private.add_profile() RETURNS trigger
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = '' AS $$
BEGIN
  INSERT INTO public.users (id) VALUES (NEW.id) ON CONFLICT (id) DO NOTHING;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS quillmoth_add_profile ON auth.users;
CREATE TRIGGER quillmoth_add_profile AFTER INSERT ON auth.users
  FOR EACH ROW EXECUTE FUNCTION quillmoth_private.add_profile();

-- The request roles reach the tables only through the access rules. A public link's view counter
-- is written by the service alone.
GRANT USAGE ON SCHEMA public TO anon, authenticated, service_role;
GRANT SELECT, INSERT, UPDATE, DELETE ON
  public.users, public.sketches, public.sketch_live_sessions, public.sketch_live_participants,
  public.sketch_live_invites, public.sketch_shares, public.user_brushes, public.community_brushes,
  public.community_brush_hearts, public.community_brush_downloads, public.user_fonts,
  public.community_fonts, public.community_font_hearts, public.community_font_downloads
  TO anon, authenticated, service_role;
GRANT SELECT, DELETE ON public.sketch_public_links TO anon, authenticated, service_role;
GRANT INSERT (id, sketch_id, user_id, token, enabled, created_at, updated_at),
      UPDATE (id, sketch_id, user_id, token, enabled, created_at, updated_at)
  ON public.sketch_public_links TO anon, authenticated;
GRANT INSERT, UPDATE ON public.sketch_public_links TO service_role;
